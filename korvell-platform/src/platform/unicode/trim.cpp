#include "platform/unicode/trim.hpp"

#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::platform::unicode {
namespace {

bool is_space(const Scalar& s) { return s.valid && is_white_space(s.value); }

}  // namespace

std::string_view trim_start(std::string_view text) {
  for (const Scalar& s : Utf8Scalars(text)) {
    if (!is_space(s)) return text.substr(s.offset);
  }
  return text.substr(text.size());
}

std::string_view trim_end(std::string_view text) {
  // Scan forward: stepping backwards through ill-formed bytes is ambiguous.
  std::size_t end = 0;
  for (const Scalar& s : Utf8Scalars(text)) {
    if (!is_space(s)) end = s.offset + s.length;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace korvell::platform::unicode
