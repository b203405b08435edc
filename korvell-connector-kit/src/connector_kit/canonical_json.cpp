#include "connector_kit/canonical_json.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

// Pending work of the writer: a value, an object key (written with its
// colon), or one literal character.
using WorkItem = std::variant<const json::Value*, const std::string*, char>;

void write_scalar(const json::Value& value, std::string& out) {
  switch (value.kind()) {
    case json::Kind::Null:
      out += "null";
      break;
    case json::Kind::Boolean:
      out += value.as_bool() ? "true" : "false";
      break;
    case json::Kind::Number:
      out += value.as_number().text();
      break;
    case json::Kind::String:
      json::write_string(out, value.as_string());
      break;
    default:
      break;
  }
}

}  // namespace

void canonical_json_into(const json::Value& root, std::string& out) {
  std::vector<WorkItem> stack{&root};
  std::vector<const json::Object::Member*> members;
  while (!stack.empty()) {
    const WorkItem item = stack.back();
    stack.pop_back();
    if (const char* literal = std::get_if<char>(&item)) {
      out.push_back(*literal);
      continue;
    }
    if (const std::string* const* key = std::get_if<const std::string*>(&item)) {
      json::write_string(out, **key);
      out.push_back(':');
      continue;
    }
    const json::Value& value = *std::get<const json::Value*>(item);
    if (const json::Array* array = value.if_array()) {
      out.push_back('[');
      stack.push_back(']');
      for (std::size_t i = array->size(); i-- > 0;) {
        stack.push_back(&(*array)[i]);
        if (i > 0) stack.push_back(',');
      }
    } else if (const json::Object* object = value.if_object()) {
      members.clear();
      for (const auto& member : *object) members.push_back(&member);
      // std::string compares as unsigned bytes, a prefix first.
      std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
      out.push_back('{');
      stack.push_back('}');
      for (std::size_t i = members.size(); i-- > 0;) {
        stack.push_back(&members[i]->second);
        stack.push_back(&members[i]->first);
        if (i > 0) stack.push_back(',');
      }
    } else {
      write_scalar(value, out);
    }
  }
}

std::string canonical_json(const json::Value& value) {
  std::string out;
  canonical_json_into(value, out);
  return out;
}

std::string json_fingerprint(const json::Value& value, std::string_view salt) {
  const std::string text = canonical_json(value);
  platform::crypto::Sha256Hasher hasher;
  const std::uint8_t separator = 0;
  hasher.update(platform::as_bytes(text)).update({&separator, 1}).update(platform::as_bytes(salt));
  const auto digest = hasher.finalize();
  return std::string(kFingerprintPrefix) + platform::encoding::hex_encode(digest);
}

}  // namespace korvell::connector_kit
