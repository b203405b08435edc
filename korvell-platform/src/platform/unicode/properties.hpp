// Unicode character properties on ICU, as the system's text rules use them.
#pragma once

namespace korvell::platform::unicode {

bool is_white_space(char32_t c);  // White_Space
bool is_alphabetic(char32_t c);   // Alphabetic
// General category Nd, Nl or No (digits, letter numbers such as Roman
// numerals, and other numbers such as '½' or '²').
bool is_numeric(char32_t c);
bool is_uppercase(char32_t c);  // Uppercase
bool is_lowercase(char32_t c);  // Lowercase
// General category Cc: U+0000 to U+001F and U+007F to U+009F.
constexpr bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace korvell::platform::unicode
