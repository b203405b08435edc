// Date cells hold signed 64-bit milliseconds since 1970-01-01T00:00:00Z. This
// file reads date and date-time texts into that count and writes it back as
// ISO 8601. Civil-date arithmetic is the proleptic Gregorian calendar; the
// time zone database is only used to look zones up and to place a local
// date-time of a zone on the time line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/field_options.hpp"
#include "model/model_error.hpp"

namespace date {
class time_zone;
}

namespace korvell::model {

inline constexpr std::int64_t kMillisPerDay = 86'400'000;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};
CivilDate civil_from_days(std::int64_t days);
bool is_leap_year(std::int64_t year);
unsigned days_in_month(std::int64_t year, unsigned month);

// A zone of the time zone database by IANA name; null when unknown.
const date::time_zone* find_time_zone(std::string_view name);
// The zone a Date field uses: its time_zone, or UTC when absent or unknown.
const date::time_zone* field_time_zone(const DateOptions& options);

// Year-month-day only ("2024-2-29"): midnight UTC, or InvalidValue "date".
ModelResult<std::int64_t> parse_plain_date(std::string_view text);
// A plain date, an ISO 8601 date-time with offset, or one without (taken as
// UTC); else InvalidValue "date".
ModelResult<std::int64_t> parse_date_time_text(std::string_view text);
// The general forms plus the layout of the field's format; nothing when the
// text is none of them.
std::optional<std::int64_t> parse_date_cell_text(std::string_view text, const DateOptions& options);

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  bool operator==(const TimeOfDay&) const = default;
};
// "14:05", "2:05 pm"; seconds are not accepted.
std::optional<TimeOfDay> parse_time_of_day(std::string_view text);

// "1970-01-01" at midnight UTC, else "1970-01-02T01:00:00Z" with ".mmm" only
// when the milliseconds are not zero.
std::string format_utc_ms_iso8601(std::int64_t utc_ms);

// Cuts a count down to midnight UTC of its day (floor, also before 1970).
constexpr std::int64_t floor_to_utc_day(std::int64_t utc_ms) {
  std::int64_t d = utc_ms / kMillisPerDay;
  if (utc_ms % kMillisPerDay < 0) --d;
  return d * kMillisPerDay;
}

}  // namespace korvell::model
