#include "storage/tables/search/replacement_expansion.hpp"

#include <re2/re2.h>

#include <vector>

namespace korvell::storage {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void append_group(std::string& out, const re2::RE2& pattern, const std::vector<re2::StringPiece>& groups,
                  std::string_view name) {
  int index = -1;
  bool numeric = !name.empty();
  for (char c : name) numeric = numeric && c >= '0' && c <= '9';
  if (numeric) {
    if (name.size() > 9) return;
    index = std::stoi(std::string(name));
  } else {
    const auto& names = pattern.NamedCapturingGroups();
    auto it = names.find(std::string(name));
    if (it == names.end()) return;
    index = it->second;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) return;
  const auto& group = groups[static_cast<std::size_t>(index)];
  if (group.data() != nullptr) out.append(group.data(), group.size());
}

void expand(std::string& out, const re2::RE2& pattern, const std::vector<re2::StringPiece>& groups,
            std::string_view replacement) {
  std::size_t i = 0;
  while (i < replacement.size()) {
    char c = replacement[i];
    if (c != '$' || i + 1 == replacement.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    char next = replacement[i + 1];
    if (next == '$') {
      out.push_back('$');
      i += 2;
      continue;
    }
    if (next == '{') {
      auto close = replacement.find('}', i + 2);
      if (close != std::string_view::npos && close > i + 2) {
        append_group(out, pattern, groups, replacement.substr(i + 2, close - i - 2));
        i = close + 1;
        continue;
      }
      out.push_back('$');
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < replacement.size() && is_name_char(replacement[end])) ++end;
    if (end == i + 1) {
      out.push_back('$');
      ++i;
      continue;
    }
    append_group(out, pattern, groups, replacement.substr(i + 1, end - i - 1));
    i = end;
  }
}

std::size_t next_char_length(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(n, text.size() - at);
}

}  // namespace

std::optional<std::string> replace_all_matches(const re2::RE2& pattern, std::string_view text,
                                               std::string_view replacement, bool expand_groups) {
  std::vector<re2::StringPiece> groups(static_cast<std::size_t>(pattern.NumberOfCapturingGroups()) + 1);
  re2::StringPiece input(text.data(), text.size());
  std::string out;
  bool matched = false;
  std::size_t copied = 0;  // bytes of text already in out
  std::size_t at = 0;
  std::optional<std::size_t> last_nonempty_end;
  while (at <= text.size()) {
    if (!pattern.Match(input, at, text.size(), re2::RE2::UNANCHORED, groups.data(), static_cast<int>(groups.size()))) {
      break;
    }
    auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    std::size_t end = start + groups[0].size();
    if (start == end && last_nonempty_end && *last_nonempty_end == start) {
      if (start >= text.size()) break;
      at = start + next_char_length(text, start);
      continue;
    }
    matched = true;
    out.append(text.substr(copied, start - copied));
    if (expand_groups) {
      expand(out, pattern, groups, replacement);
    } else {
      out.append(replacement);
    }
    copied = end;
    if (start == end) {
      last_nonempty_end.reset();
      if (end >= text.size()) break;
      at = end + next_char_length(text, end);
      out.append(text.substr(end, at - end));
      copied = at;
    } else {
      last_nonempty_end = end;
      at = end;
    }
  }
  if (!matched) return std::nullopt;
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

}  // namespace korvell::storage
