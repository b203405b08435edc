// Trimming by the White_Space property (so U+00A0, U+3000 and U+2028 go too,
// not only ASCII blanks). The results view the given text.
#pragma once

#include <string_view>

namespace korvell::platform::unicode {

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace korvell::platform::unicode
