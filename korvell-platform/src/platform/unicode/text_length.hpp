// Lengths of UTF-8 text in characters (Unicode scalar values, each ill-formed
// sequence counting as one) and cutting text without splitting a character.
// Byte lengths are the string's own size().
#pragma once

#include <cstddef>
#include <string_view>

namespace korvell::platform::unicode {

std::size_t char_count(std::string_view text);
// The longest prefix of at most `max_chars` characters.
std::string_view truncate_chars(std::string_view text, std::size_t max_chars);
// The longest prefix of at most `max_bytes` bytes that ends on a character
// boundary.
std::string_view truncate_bytes(std::string_view text, std::size_t max_bytes);

}  // namespace korvell::platform::unicode
