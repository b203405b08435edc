// Date arithmetic: DATEADD moves a date by whole units and DATETIME_DIFF
// counts whole units between two dates. Minutes and hours are exact
// durations; days, weeks, months and years move the wall-clock date in the
// zone the value is read in and keep its time of day.
#include <cmath>
#include <string>

#include "formula/functions/argument_text.hpp"
#include "formula/functions/date_values.hpp"

namespace korvell::formula {
namespace {

FormulaEvalResult blank() { return FormulaValue::null(); }

enum class ShiftUnit { Minute, Hour, Day, Week, Month, Year };

constexpr std::int64_t kMillisPerMinute = 60'000;
constexpr std::int64_t kMillisPerHour = 3'600'000;

std::expected<ShiftUnit, FormulaEvalError> parse_shift_unit(std::string_view function, const FormulaValue& argument) {
  std::string scratch;
  std::string word = lower_text(text_form_view(argument, scratch));
  while (word.ends_with('s')) word.pop_back();
  if (word == "year") return ShiftUnit::Year;
  if (word == "month") return ShiftUnit::Month;
  if (word == "week") return ShiftUnit::Week;
  if (word == "day") return ShiftUnit::Day;
  if (word == "hour") return ShiftUnit::Hour;
  if (word == "minute") return ShiftUnit::Minute;
  return std::unexpected(type_mismatch(function, "years, months, weeks, days, hours or minutes", argument));
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::optional<std::int64_t> in_range(std::int64_t ms) {
  if (ms < kMinDateMs || ms > kMaxDateMs) return std::nullopt;
  return ms;
}

FormulaEvalResult eval_dateadd(FormulaArgs args) {
  if (args.size() != 3) return std::unexpected(FormulaEvalError::unknown_function("DATEADD"));
  auto unit = parse_shift_unit("DATEADD", args[2]);
  if (!unit) return std::unexpected(unit.error());
  auto ms = date_argument_ms(args[0]);
  if (!ms) return blank();
  auto zoned = zoned_date_value(*ms);
  if (!zoned) return blank();
  const double* count_value = args[1].if_number();
  if (count_value == nullptr || !std::isfinite(*count_value)) return blank();
  auto whole = whole_number_in(args[1], -1'000'000, 1'000'000);
  if (!whole) return std::unexpected(type_mismatch("DATEADD", "a whole number", args[1]));
  const std::int64_t count = *whole;

  std::optional<std::int64_t> result;
  switch (*unit) {
    case ShiftUnit::Minute:
      result = in_range(*ms + count * kMillisPerMinute);
      break;
    case ShiftUnit::Hour:
      result = in_range(*ms + count * kMillisPerHour);
      break;
    case ShiftUnit::Day:
    case ShiftUnit::Week:
    case ShiftUnit::Month:
    case ShiftUnit::Year: {
      std::int64_t day = zoned->day;
      if (*unit == ShiftUnit::Day || *unit == ShiftUnit::Week) {
        day += count * (*unit == ShiftUnit::Week ? 7 : 1);
      } else {
        const auto& c = zoned->civil;
        const std::int64_t months = c.year * 12 + (c.month - 1) + count * (*unit == ShiftUnit::Year ? 12 : 1);
        const std::int64_t year = floor_div(months, 12);
        const unsigned month = static_cast<unsigned>(months - year * 12 + 1);
        // Out of every calendar: nothing to clamp to.
        if (year < -20000 || year > 20000) return blank();
        const unsigned last = model::days_in_month(year, month);
        day = model::days_from_civil(year, month, std::min(c.day, last));
      }
      if (day < -5'000'000 || day > 5'000'000) return blank();
      auto moved = zoned_local_to_utc_ms(day * model::kMillisPerDay + zoned->time_of_day_ms, zoned->zone);
      if (moved) result = in_range(*moved);
      break;
    }
  }
  if (!result) return blank();
  return FormulaValue::date(*result);
}

// Compares (year, month, day) triples.
int compare_ymd(std::int64_t y1, std::int64_t m1, std::int64_t d1, std::int64_t y2, std::int64_t m2, std::int64_t d2) {
  if (y1 != y2) return y1 < y2 ? -1 : 1;
  if (m1 != m2) return m1 < m2 ? -1 : 1;
  if (d1 != d2) return d1 < d2 ? -1 : 1;
  return 0;
}

FormulaEvalResult eval_datetime_diff(FormulaArgs args) {
  if (args.size() != 3) return std::unexpected(FormulaEvalError::unknown_function("DATETIME_DIFF"));
  auto unit = parse_shift_unit("DATETIME_DIFF", args[2]);
  if (!unit) return std::unexpected(unit.error());
  auto later_ms = date_argument_ms(args[0]);
  auto earlier_ms = date_argument_ms(args[1]);
  if (!later_ms || !earlier_ms) return blank();
  auto later = zoned_date_value(*later_ms);
  auto earlier = zoned_date_value(*earlier_ms);
  if (!later || !earlier) return blank();
  if (*later_ms == *earlier_ms) return FormulaValue::number(0);

  const std::int64_t elapsed = *later_ms - *earlier_ms;
  if (*unit == ShiftUnit::Minute) return FormulaValue::number(static_cast<double>(elapsed / kMillisPerMinute));
  if (*unit == ShiftUnit::Hour) return FormulaValue::number(static_cast<double>(elapsed / kMillisPerHour));

  // Calendar units need both values on one wall clock.
  if (later->zone != earlier->zone) return blank();
  const date::time_zone* zone = later->zone;
  const int s = *later_ms > *earlier_ms ? 1 : -1;

  std::int64_t end_day = later->day;
  if (s > 0 && later->time_of_day_ms < earlier->time_of_day_ms) --end_day;
  if (s < 0 && later->time_of_day_ms > earlier->time_of_day_ms) ++end_day;
  if (auto at = zoned_local_to_utc_ms(end_day * model::kMillisPerDay + earlier->time_of_day_ms, zone)) {
    if (s > 0 && *at > *later_ms) --end_day;
    if (s < 0 && *at < *later_ms) ++end_day;
  }
  const std::int64_t days = end_day - earlier->day;
  if (*unit == ShiftUnit::Day) return FormulaValue::number(static_cast<double>(days));
  if (*unit == ShiftUnit::Week) return FormulaValue::number(static_cast<double>(days / 7));

  const model::CivilDate start = earlier->civil;
  const model::CivilDate end = model::civil_from_days(end_day);
  std::int64_t n = 0;
  if (*unit == ShiftUnit::Month) {
    n = (end.year * 12 + end.month) - (start.year * 12 + start.month);
    const int order = compare_ymd(0, 0, start.day, 0, 0, end.day);
    if (s > 0 && order > 0) --n;
    if (s < 0 && order < 0) ++n;
  } else {
    n = end.year - start.year;
    const int order = compare_ymd(0, start.month, start.day, 0, end.month, end.day);
    if (s > 0 && order > 0) --n;
    if (s < 0 && order < 0) ++n;
  }
  if (s > 0 && n < 0) n = 0;
  if (s < 0 && n > 0) n = 0;
  return FormulaValue::number(static_cast<double>(n));
}

}  // namespace

void register_date_arithmetic_functions(FunctionRegistrar& registrar) {
  registrar.add("DATEADD", eval_dateadd);
  registrar.add("DATETIME_DIFF", eval_datetime_diff);
}

}  // namespace korvell::formula
