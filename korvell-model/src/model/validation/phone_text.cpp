#include "model/validation/phone_text.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/number_text.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::model {

std::optional<std::string> expand_scientific_digits(std::string_view text) {
  if (text.find_first_of("Ee") == std::string_view::npos) return std::nullopt;
  auto value = parse_decimal_f64(text);
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  double rounded = std::round(*value);  // half away from zero
  // 2^64 is the first double beyond the unsigned 64-bit range.
  if (rounded >= 18446744073709551616.0) {
    return std::to_string(std::numeric_limits<std::uint64_t>::max());
  }
  return std::to_string(static_cast<std::uint64_t>(rounded));
}

std::string tidy_phone_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    char32_t c = scalar.value;
    if ((c >= 0x2010 && c <= 0x2015) || c == 0x2212) {
      out.push_back('-');
    } else if (scalar.valid && is_unicode_white_space(c)) {
      if (!out.empty() && (out.back() == ' ' || out.back() == '(')) continue;
      out.push_back(' ');
    } else if (c == ')' && !out.empty() && out.back() == ' ') {
      out.back() = ')';
    } else {
      out.append(text.substr(scalar.offset, scalar.length));
    }
  }
  return out;
}

}  // namespace korvell::model
