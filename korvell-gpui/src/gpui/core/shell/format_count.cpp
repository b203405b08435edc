#include "gpui/core/shell/format_count.hpp"

namespace korvell::gpui {

std::string format_count(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string row_count_phrase(std::uint64_t n) { return format_count(n) + (n == 1 ? " row" : " rows"); }

}  // namespace korvell::gpui
