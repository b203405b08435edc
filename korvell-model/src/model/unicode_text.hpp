// Short names for the platform's Unicode text rules as the model's checks use
// them: White_Space trimming and locale-independent lower-casing. Texts are
// UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::model {

inline bool is_unicode_white_space(char32_t c) { return platform::unicode::is_white_space(c); }
inline bool contains_unicode_white_space(std::string_view text) {
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    if (scalar.valid && platform::unicode::is_white_space(scalar.value)) return true;
  }
  return false;
}
inline std::string_view trim_unicode(std::string_view text) { return platform::unicode::trim(text); }
inline std::string_view trim_unicode_end(std::string_view text) { return platform::unicode::trim_end(text); }
inline std::string unicode_lower(std::string_view text) {
  // ASCII text lower-cases byte by byte, the same result without the round
  // trip through UTF-16.
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return platform::unicode::to_lower(text);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace korvell::model
