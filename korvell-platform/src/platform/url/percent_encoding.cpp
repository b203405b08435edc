#include "platform/url/percent_encoding.hpp"

#include <array>
#include <cstdint>

namespace korvell::platform::url {
namespace {

constexpr int kSetCount = 7;

struct SetTable {
  std::array<std::array<bool, 256>, kSetCount> bits{};
};

constexpr void add(std::array<bool, 256>& set, std::string_view chars) {
  for (char c : chars) set[static_cast<unsigned char>(c)] = true;
}

// Each set is the previous one with a few more characters, except the
// fragment set which branches off the C0 control set.
constexpr SetTable build_tables() {
  SetTable t;
  auto& c0 = t.bits[static_cast<int>(EncodeSet::C0Control)];
  for (int b = 0; b < 0x20; ++b) c0[b] = true;
  for (int b = 0x7F; b < 0x100; ++b) c0[b] = true;

  auto& fragment = t.bits[static_cast<int>(EncodeSet::Fragment)];
  fragment = c0;
  add(fragment, " \"<>`");

  auto& query = t.bits[static_cast<int>(EncodeSet::Query)];
  query = c0;
  add(query, " \"#<>");

  auto& special_query = t.bits[static_cast<int>(EncodeSet::SpecialQuery)];
  special_query = query;
  add(special_query, "'");

  auto& path = t.bits[static_cast<int>(EncodeSet::Path)];
  path = query;
  add(path, "?^`{}");

  auto& userinfo = t.bits[static_cast<int>(EncodeSet::Userinfo)];
  userinfo = path;
  add(userinfo, "/:;=@[\\]|");

  auto& component = t.bits[static_cast<int>(EncodeSet::Component)];
  component = userinfo;
  add(component, "$%&+,");
  return t;
}

constexpr SetTable kTables = build_tables();

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return kTables.bits[static_cast<int>(set)][byte]; }

void percent_encode_to(std::string& out, std::string_view text, EncodeSet set) {
  const auto& bits = kTables.bits[static_cast<int>(set)];
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (bits[b]) {
      char escaped[3] = {'%', kHex[b >> 4], kHex[b & 0xF]};
      out.append(escaped, 3);
    } else {
      out.push_back(c);
    }
  }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  percent_encode_to(out, text, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace korvell::platform::url
