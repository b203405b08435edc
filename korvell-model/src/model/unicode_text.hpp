// The Unicode text operations the model's checks need: White_Space trimming
// and locale-independent lower-casing. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace korvell::model {

bool is_unicode_white_space(char32_t c);
bool contains_unicode_white_space(std::string_view text);
// Removes Unicode White_Space characters from both ends.
std::string_view trim_unicode(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);
// Full lower-case mapping of the Unicode character data (not locale-tailored).
std::string unicode_lower(std::string_view text);

}  // namespace korvell::model
