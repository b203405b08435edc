#include "platform/unicode/text_length.hpp"

#include "platform/unicode/utf8.hpp"

namespace korvell::platform::unicode {

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for ([[maybe_unused]] const Scalar& s : Utf8Scalars(text)) ++n;
  return n;
}

std::string_view truncate_chars(std::string_view text, std::size_t max_chars) {
  std::size_t n = 0;
  for (const Scalar& s : Utf8Scalars(text)) {
    if (n == max_chars) return text.substr(0, s.offset);
    ++n;
  }
  return text;
}

std::string_view truncate_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  for (const Scalar& s : Utf8Scalars(text)) {
    if (s.offset + s.length > max_bytes) break;
    end = s.offset + s.length;
  }
  return text.substr(0, end);
}

}  // namespace korvell::platform::unicode
