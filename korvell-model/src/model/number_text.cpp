#include "model/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "platform/unicode/ascii_case.hpp"

namespace korvell::model {

namespace {

using platform::unicode::ascii_iequal;

}  // namespace

std::optional<double> parse_decimal_f64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (ascii_iequal(text, "inf") || ascii_iequal(text, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (ascii_iequal(text, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // Validate the grammar ourselves: from_chars has its own idea of what to
  // accept (hex forms, no leading "+").
  std::size_t i = 0;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    ++i;
    ++int_digits;
  }
  std::int64_t order = 0;  // decimal order of magnitude of the first non-zero digit
  bool nonzero = false;
  for (std::size_t k = 0; k < int_digits; ++k) {
    if (text[k] != '0') {
      order = static_cast<std::int64_t>(int_digits - k);
      nonzero = true;
      break;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t f0 = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (!nonzero && text[i] != '0') {
        order = -static_cast<std::int64_t>(i - f0);
        nonzero = true;
      }
      ++i;
      ++frac_digits;
    }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      ++i;
    }
    std::size_t e0 = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == e0) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (!nonzero) return sign * 0.0;
    return order + exponent > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
  }
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return sign * value;
}

std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty() || (digits[0] == '-' && digits.size() == 1)) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  if (text[0] == '+' && digits[0] == '-') return std::nullopt;
  return value;
}

std::string number_to_plain_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == std::trunc(value)) {
    // Fixed notation prints the exact value of a whole double.
    return fmt::format("{:.0f}", value);
  }
  return number_to_shortest_text(value);
}

std::string number_to_shortest_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Shortest round-trip digits in scientific form, then laid out plainly.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  bool negative = !sci.empty() && sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = std::stoi(std::string(sci.substr(e + 1)));
  // The value is digits[0].digits[1..] x 10^exponent.
  std::string out = negative ? "-" : "";
  int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace korvell::model
