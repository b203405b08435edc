#include "formula/functions/date_values.hpp"

#include <date/tz.h>

#include <chrono>

#include "formula/functions/argument_text.hpp"
#include "formula/functions/formula_clock.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::formula {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Monday 1 .. Sunday 7; 1970-01-01 was a Thursday.
unsigned iso_weekday(std::int64_t day) {
  const std::int64_t r = ((day + 3) % 7 + 7) % 7;
  return static_cast<unsigned>(r + 1);
}

}  // namespace

const date::time_zone* clock_time_zone() {
  const FormulaClock* clock = current_formula_clock();
  return clock == nullptr ? nullptr : clock->time_zone;
}

std::optional<ZonedDate> zoned_date_value(std::int64_t utc_ms) {
  return zoned_date_in(utc_ms, is_date_without_time(utc_ms) ? nullptr : clock_time_zone());
}

std::optional<ZonedDate> zoned_date_in(std::int64_t utc_ms, const date::time_zone* zone) {
  if (!is_representable_date(utc_ms)) return std::nullopt;
  ZonedDate out;
  out.utc_ms = utc_ms;
  out.zone = zone;
  std::int64_t local_ms = utc_ms;
  if (out.zone != nullptr) {
    const date::sys_seconds at{std::chrono::seconds(floor_div(utc_ms, 1000))};
    local_ms += static_cast<std::int64_t>(out.zone->get_info(at).offset.count()) * 1000;
  }
  out.day = floor_div(local_ms, model::kMillisPerDay);
  out.time_of_day_ms = local_ms - out.day * model::kMillisPerDay;
  out.civil = model::civil_from_days(out.day);
  return out;
}

std::optional<std::int64_t> zoned_local_to_utc_ms(std::int64_t local_ms, const date::time_zone* zone) {
  constexpr std::int64_t kMargin = 2 * model::kMillisPerDay;
  if (local_ms < kMinDateMs - kMargin || local_ms > kMaxDateMs + kMargin) return std::nullopt;
  if (zone == nullptr) return local_ms;
  const date::local_seconds at{std::chrono::seconds(floor_div(local_ms, 1000))};
  const date::local_info info = zone->get_info(at);
  // The offset before a gap or of the first of two repeated hours: a time in
  // a gap lands the gap's length later, a repeated time on its earlier instant.
  return local_ms - static_cast<std::int64_t>(info.first.offset.count()) * 1000;
}

std::optional<std::int64_t> date_argument_ms(const FormulaValue& value) {
  if (const auto* ms = value.if_date()) return *ms;
  if (const auto* text = value.if_text()) {
    auto parsed = model::parse_date_time_text(*text);
    if (parsed) return *parsed;
  }
  return std::nullopt;
}

std::expected<PeriodUnit, FormulaEvalError> parse_period_unit(std::string_view function, const FormulaValue& argument) {
  std::string scratch;
  const std::string word = platform::unicode::ascii_lower(text_form_view(argument, scratch));
  if (word == "year") return PeriodUnit::Year;
  if (word == "quarter") return PeriodUnit::Quarter;
  if (word == "month") return PeriodUnit::Month;
  if (word == "week") return PeriodUnit::Week;
  if (word == "day") return PeriodUnit::Day;
  return std::unexpected(type_mismatch(function, "\"year\", \"quarter\", \"month\", \"week\" or \"day\"", argument));
}

std::int64_t period_first_day(std::int64_t day, PeriodUnit unit) {
  const model::CivilDate civil = model::civil_from_days(day);
  switch (unit) {
    case PeriodUnit::Year:
      return model::days_from_civil(civil.year, 1, 1);
    case PeriodUnit::Quarter:
      return model::days_from_civil(civil.year, 3 * ((civil.month - 1) / 3) + 1, 1);
    case PeriodUnit::Month:
      return model::days_from_civil(civil.year, civil.month, 1);
    case PeriodUnit::Week:
      return day - (iso_weekday(day) - 1);
    case PeriodUnit::Day:
      return day;
  }
  return day;
}

IsoWeek iso_week_of_day(std::int64_t day) {
  // The week belongs to the year of its Thursday.
  const std::int64_t thursday = day + 4 - iso_weekday(day);
  const std::int64_t year = model::civil_from_days(thursday).year;
  const std::int64_t first = model::days_from_civil(year, 1, 1);
  return {year, static_cast<unsigned>((thursday - first) / 7 + 1)};
}

}  // namespace korvell::formula
