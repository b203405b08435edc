// The options carried by field types: how a Number field shows and reads its
// numbers, how a Date field shows its dates, and how a Url field normalises
// its addresses. The limits on these options are checked by
// validate_field_type; the display rules live with the display formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::model {

// Named by the grouping character first and the decimal mark second.
enum class NumberSeparators : std::uint8_t { CommaPeriod, PeriodComma, SpaceComma };

struct NumberFormat {
  bool abbreviate = false;              // K, M, B suffixes
  std::optional<std::string> currency;  // 1 to 8 bytes, no control character, no digit
  bool currency_after = false;
  std::optional<std::uint8_t> decimals;  // at most 8
  bool negative_parens = false;
  bool no_negatives = false;
  bool percent = false;        // stored as a fraction, shown times 100
  bool percent_whole = false;  // stored as a percentage already
  std::optional<NumberSeparators> separators;
  bool thousands = false;

  // Every flag false and every optional absent.
  bool is_default() const { return *this == NumberFormat{}; }
  bool operator==(const NumberFormat&) const = default;
};

enum class DateFormat : std::uint8_t { Local, Friendly, Us, European, Iso, Weekday, WeekdayShort };

struct DateOptions {
  bool clock_24h = false;
  std::optional<DateFormat> format;
  bool include_time = false;             // false: parsed values are cut to midnight UTC of their day
  std::optional<std::string> time_zone;  // IANA name used for display

  bool is_default() const { return *this == DateOptions{}; }
  bool operator==(const DateOptions&) const = default;
};

struct UrlOptions {
  bool add_scheme = false;
  bool domain_only = false;
  bool linkedin_canonical = false;
  bool strip_query = false;
  bool strip_scheme = false;
  bool strip_trailing_slash = false;
  bool strip_www = false;

  bool is_default() const { return *this == UrlOptions{}; }
  bool operator==(const UrlOptions&) const = default;
};

// Stored names of the choices above ("comma_period", "weekday_short"), in
// declaration order; from_name matches exactly.
std::string_view number_separators_name(NumberSeparators s);
std::optional<NumberSeparators> number_separators_from_name(std::string_view name);
std::string_view date_format_name(DateFormat f);
std::optional<DateFormat> date_format_from_name(std::string_view name);

}  // namespace korvell::model
