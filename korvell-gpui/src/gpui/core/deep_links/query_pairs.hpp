// The query of a link as application/x-www-form-urlencoded pairs: split at
// "&" with empty pieces skipped, each piece split at its first "=", "+" read
// as a space and percent escapes decoded.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::gpui {

std::vector<std::pair<std::string, std::string>> form_query_pairs(std::string_view query);

}  // namespace korvell::gpui
