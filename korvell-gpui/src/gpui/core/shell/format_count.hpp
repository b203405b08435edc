// Counts as people read them: 1234567 is "1,234,567"; a count of rows is the
// count and "row" or "rows".
#pragma once

#include <cstdint>
#include <string>

namespace korvell::gpui {

std::string format_count(std::uint64_t n);
std::string row_count_phrase(std::uint64_t n);

}  // namespace korvell::gpui
