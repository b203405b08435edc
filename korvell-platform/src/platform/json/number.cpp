// Number: a JSON number kept as its exact text. Conversions read the text on
// demand; doubles are written in their shortest round-trip digits with the
// layout serde_json uses, so texts written by the system match the stored ones.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "platform/json/value.hpp"

namespace korvell::platform::json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Shortest digits and decimal exponent of a finite, non-zero double:
// |v| = 0.d1d2...dn * 10^point.
struct Decimal {
  std::string digits;
  int point = 0;
};

Decimal shortest_decimal(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a double in scientific form
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  auto e = text.find('e');
  Decimal d;
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  d.point = exponent + 1;
  return d;
}

}  // namespace

bool Number::is_valid_text(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i >= n) return false;
  if (t[i] == '0') {
    ++i;
  } else if (t[i] >= '1' && t[i] <= '9') {
    while (i < n && is_digit(t[i])) ++i;
  } else {
    return false;
  }
  if (i < n && t[i] == '.') {
    ++i;
    if (i >= n || !is_digit(t[i])) return false;
    while (i < n && is_digit(t[i])) ++i;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= n || !is_digit(t[i])) return false;
    while (i < n && is_digit(t[i])) ++i;
  }
  return i == n;
}

std::optional<Number> Number::parse(std::string_view text) {
  if (!is_valid_text(text)) return std::nullopt;
  return from_text(std::string(text));
}

Number Number::from_int(std::int64_t v) { return from_text(std::to_string(v)); }

Number Number::from_uint(std::uint64_t v) { return from_text(std::to_string(v)); }

std::optional<Number> Number::from_double(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  std::string out = std::signbit(v) ? "-" : "";
  if (v == 0) return from_text(out + "0.0");
  Decimal d = shortest_decimal(v);
  const int length = static_cast<int>(d.digits.size());
  const int kk = d.point;
  if (kk >= length && kk <= 16) {
    // 1234e7 -> 12340000000.0
    out += d.digits;
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // 1234e-2 -> 12.34
    out += d.digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 1234e-6 -> 0.001234
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += d.digits;
  } else {
    // 1e30, 1.234e33, 1.5e-7
    out += d.digits.front();
    if (length > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return from_text(std::move(out));
}

bool Number::is_integer_text() const { return text_.find_first_of(".eE") == std::string::npos; }

std::optional<std::int64_t> Number::as_i64() const {
  if (!is_integer_text()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  if (ec != std::errc() || end != text_.data() + text_.size()) return std::nullopt;
  return v;
}

std::optional<std::uint64_t> Number::as_u64() const {
  if (!is_integer_text()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  if (ec != std::errc() || end != text_.data() + text_.size()) return std::nullopt;
  return v;
}

double Number::as_f64() const {
  double v = 0;
  auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  (void)end;
  if (ec != std::errc::result_out_of_range) return v;
  // from_chars leaves v untouched when the magnitude is out of range: tell
  // overflow from underflow by the decimal exponent of the first non-zero
  // digit. The written exponent may have any number of digits, so it is read
  // saturated and summed in 128 bits: no text can overflow the arithmetic.
  const bool negative = !text_.empty() && text_.front() == '-';
  __int128 magnitude = 0;
  bool seen_point = false;
  bool seen_nonzero = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < text_.size() && text_[i] != 'e' && text_[i] != 'E'; ++i) {
    char c = text_[i];
    if (c == '.') {
      seen_point = true;
    } else if (!seen_nonzero && c == '0') {
      if (seen_point) --magnitude;
    } else {
      if (!seen_point) ++magnitude;
      seen_nonzero = true;
    }
  }
  if (i < text_.size()) {
    std::size_t j = i + 1;
    const bool exponent_negative = j < text_.size() && text_[j] == '-';
    if (j < text_.size() && (text_[j] == '-' || text_[j] == '+')) ++j;
    // Saturates at a value that outweighs any digit count a text can hold.
    constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max();
    std::int64_t exponent = 0;
    for (; j < text_.size(); ++j) {
      const int digit = text_[j] - '0';
      exponent = exponent > (kCap - digit) / 10 ? kCap : exponent * 10 + digit;
    }
    magnitude += exponent_negative ? -__int128(exponent) : __int128(exponent);
  }
  const double big = seen_nonzero && magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -big : big;
}

}  // namespace korvell::platform::json
