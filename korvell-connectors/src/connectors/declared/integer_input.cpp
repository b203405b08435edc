#include "connectors/declared/integer_input.hpp"

#include <charconv>
#include <cmath>

#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53

}  // namespace

std::optional<std::int64_t> decimal_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t out = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

std::optional<std::int64_t> whole_number(const platform::json::Number& number) {
  const std::string& text = number.text();
  if (auto integer = decimal_integer(text)) return integer;
  double read = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(read) ||
      std::fabs(read) > kLargestExactWhole || read != std::trunc(read)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(read);
}

std::optional<std::int64_t> integer_value(const platform::json::Value& value) {
  if (value.is_number()) return whole_number(value.as_number());
  if (value.is_string()) return decimal_integer(platform::unicode::trim(value.as_string()));
  return std::nullopt;
}

}  // namespace korvell::connectors
