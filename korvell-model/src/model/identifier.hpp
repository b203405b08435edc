// The rule every identifier of the model follows (field ids, choice ids,
// method ids, credential ids, actor ids): 1 to 128 bytes, each an ASCII
// letter, an ASCII digit or "_".
#pragma once

#include <cstddef>
#include <string_view>

namespace korvell::model {

inline constexpr std::size_t kMaxIdentifierBytes = 128;

constexpr bool is_identifier_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr bool is_valid_identifier(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdentifierBytes) return false;
  for (char c : id) {
    if (!is_identifier_byte(c)) return false;
  }
  return true;
}

}  // namespace korvell::model
