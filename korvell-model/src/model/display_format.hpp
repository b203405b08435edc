// How numbers, dates and credit amounts are shown as text, and how a
// workspace's regional settings fill in what a field's own options leave
// open. Pure functions; the time zone database is only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/cell_value.hpp"
#include "model/field_options.hpp"
#include "model/field_type.hpp"
#include "model/model_error.hpp"
#include "model/regional_settings.hpp"

namespace korvell::model {

// A number field without separators takes the workspace's; a date field
// with time and no zone takes the workspace's zone; a formula shown as a
// number without separators takes the workspace's. Otherwise unchanged.
FieldType apply_regional_defaults(const FieldType& type, const RegionalSettings& settings);

// The text the grid shows for a cell of this field; none when the cell is
// shown in its plain form (value_to_text).
std::optional<std::string> format_cell_for_display(const FieldType& type, const CellValue& value);

// Currency, grouping, fixed decimals, percent, K/M/B abbreviation and the
// negative style of a NumberFormat. Not-finite values give NaN, inf, -inf.
std::string format_number_value(const NumberFormat& format, double value);

// ISO text without a format; with one, "3/7/2026", "March 7, 2026", ... in
// the field's zone when it shows time, else on the UTC day.
std::string format_date_value(std::int64_t utc_ms, const DateOptions& options);

// The day "YYYY-MM-DD" of the instant as the field shows it; none when out of range.
std::optional<std::string> zone_date_text(std::int64_t utc_ms, const DateOptions& options);

// Days since 1970-01-01 of the instant's date in the zone (UTC when unknown).
std::int64_t local_day_number(std::string_view time_zone, std::int64_t utc_ms);

// Sets the currency's usual decimals, or clears them when already set.
NumberFormat currency_decimals_toggle(NumberFormat format);
// Switches between period_comma with the currency after, and the default.
NumberFormat european_style_toggle(NumberFormat format);

// Credit amounts are hundredths of a credit, 1 to 25,500 (0.01 to 255.00).
inline constexpr std::uint32_t kMinCreditAmount = 1;
inline constexpr std::uint32_t kMaxCreditAmount = 25'500;

// "5", "5.5", "12.05"; InvalidValue("credit price") for anything else.
ModelResult<std::uint32_t> parse_credit_amount(std::string_view text);
// 500 -> "5", 550 -> "5.5", 505 -> "5.05".
std::string format_credit_amount(std::uint32_t amount);

}  // namespace korvell::model
