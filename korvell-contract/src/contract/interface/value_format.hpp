// How the numbers of a chart series are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace korvell::contract {

struct NumberValueFormat {
  std::optional<std::uint8_t> precision;  // digits after the decimal point
  bool operator==(const NumberValueFormat&) const = default;
};

struct PercentValueFormat {
  std::optional<std::uint8_t> precision;
  bool operator==(const PercentValueFormat&) const = default;
};

struct CurrencyValueFormat {
  std::string currency;  // three upper-case letters in the API form
  std::optional<std::uint8_t> precision;
  bool operator==(const CurrencyValueFormat&) const = default;
};

// The value is a duration in milliseconds.
struct DurationMsValueFormat {
  bool operator==(const DurationMsValueFormat&) const = default;
};

using ValueFormat = std::variant<NumberValueFormat, PercentValueFormat, CurrencyValueFormat, DurationMsValueFormat>;

}  // namespace korvell::contract
