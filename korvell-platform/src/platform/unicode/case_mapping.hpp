// Full Unicode lower- and upper-casing with the root locale (ICU), so one
// character may become several ("ß" -> "SS", "İ" -> "i̇") and no language's
// special rules apply. Ill-formed input sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace korvell::platform::unicode {

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

}  // namespace korvell::platform::unicode
