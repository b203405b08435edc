// How the date functions read their arguments: a Date as is, a Text parsed as
// a date, anything else missing; a whole multiple of a day is a date without
// time read in UTC, any other instant is read in the zone of the thread's
// formula clock. Also the period units and ISO weeks they share.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "formula/function_api.hpp"
#include "model/date_time.hpp"

namespace date {
class time_zone;
}

namespace korvell::formula {

// The SQL functions the date functions' SQL forms call; a workspace
// connection runs them through these same evaluators.
inline constexpr std::string_view kSqlDatePartFunction = "korvell_date_part";
inline constexpr std::string_view kSqlDateTruncFunction = "korvell_date_trunc";
inline constexpr std::string_view kSqlPeriodFunction = "korvell_period";

// The representable instants: -9999-01-02T01:59:59Z to 9999-12-30T22:00:00Z.
inline constexpr std::int64_t kMinDateMs = -377'705'023'201'000;
inline constexpr std::int64_t kMaxDateMs = 253'402'207'200'000;

inline bool is_representable_date(std::int64_t utc_ms) { return utc_ms >= kMinDateMs && utc_ms <= kMaxDateMs; }

inline bool is_date_without_time(std::int64_t utc_ms) { return utc_ms % model::kMillisPerDay == 0; }

// An instant with the zone it is read in and its wall-clock date and time there.
struct ZonedDate {
  std::int64_t utc_ms = 0;
  const date::time_zone* zone = nullptr;  // null: UTC
  std::int64_t day = 0;                   // local days since 1970-01-01
  std::int64_t time_of_day_ms = 0;        // local milliseconds since midnight
  model::CivilDate civil{};
};

// The instant read in its zone (see above); none outside the representable range.
std::optional<ZonedDate> zoned_date_value(std::int64_t utc_ms);
// The instant read in a given zone (null: UTC), whatever its time of day.
std::optional<ZonedDate> zoned_date_in(std::int64_t utc_ms, const date::time_zone* zone);

// The instant of a wall-clock time of a zone: a time in a gap moves forward by
// the gap, a repeated time takes the earlier instant. None when the local
// time is far outside the representable range.
std::optional<std::int64_t> zoned_local_to_utc_ms(std::int64_t local_ms, const date::time_zone* zone);

// The zone date-times are read in: the clock's, or UTC (null) without one.
const date::time_zone* clock_time_zone();

// A date argument in UTC milliseconds; none when missing.
std::optional<std::int64_t> date_argument_ms(const FormulaValue& value);

enum class PeriodUnit { Year, Quarter, Month, Week, Day };

// ASCII case ignored, exact words; else "{} expects {}, got {}".
std::expected<PeriodUnit, FormulaEvalError> parse_period_unit(std::string_view function, const FormulaValue& argument);

// The first day of the unit's period holding the day (days since 1970-01-01).
std::int64_t period_first_day(std::int64_t day, PeriodUnit unit);

struct IsoWeek {
  std::int64_t year = 0;
  unsigned week = 0;
};
IsoWeek iso_week_of_day(std::int64_t day);

}  // namespace korvell::formula
