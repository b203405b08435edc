// Date and time functions: evaluators and SQL compilers attached to their
// catalogue rows. The SQL forms call korvell_date_part, korvell_date_trunc and
// korvell_period, which the workspace connection runs through these very
// evaluators, so the database and the desktop agree.
#include <fmt/format.h>

#include <string>

#include "formula/functions/argument_text.hpp"
#include "formula/functions/date_values.hpp"
#include "formula/functions/formula_clock.hpp"
#include "model/display_format.hpp"

namespace korvell::formula {
namespace {

FormulaEvalResult blank() { return FormulaValue::null(); }

bool wrong_count(FormulaArgs args, std::size_t count) { return args.size() != count; }

FormulaEvalResult eval_today(FormulaArgs args) {
  if (wrong_count(args, 0)) return std::unexpected(FormulaEvalError::unknown_function("TODAY"));
  auto now = formula_now_ms();
  if (!now || !is_representable_date(*now)) return blank();
  // Read in the clock's zone even when the instant is a UTC midnight.
  auto zoned = zoned_date_in(*now, clock_time_zone());
  if (!zoned) return blank();
  return FormulaValue::date(zoned->day * model::kMillisPerDay);
}

FormulaEvalResult eval_now(FormulaArgs args) {
  if (wrong_count(args, 0)) return std::unexpected(FormulaEvalError::unknown_function("NOW"));
  auto now = formula_now_ms();
  if (!now) return blank();
  return FormulaValue::date(*now);
}

std::optional<ZonedDate> zoned_argument(const FormulaValue& value) {
  auto ms = date_argument_ms(value);
  if (!ms) return std::nullopt;
  return zoned_date_value(*ms);
}

enum class DatePart { Year, Month, Day, Quarter, Week };

template <DatePart Part>
FormulaEvalResult eval_date_part(FormulaArgs args) {
  constexpr std::string_view kNames[] = {"YEAR", "MONTH", "DAY", "QUARTER", "WEEK"};
  if (wrong_count(args, 1)) {
    return std::unexpected(FormulaEvalError::unknown_function(std::string(kNames[static_cast<int>(Part)])));
  }
  auto zoned = zoned_argument(args[0]);
  if (!zoned) return blank();
  const auto& civil = zoned->civil;
  switch (Part) {
    case DatePart::Year:
      return FormulaValue::number(static_cast<double>(civil.year));
    case DatePart::Month:
      return FormulaValue::number(civil.month);
    case DatePart::Day:
      return FormulaValue::number(civil.day);
    case DatePart::Quarter:
      return FormulaValue::number((civil.month - 1) / 3 + 1);
    case DatePart::Week:
      return FormulaValue::number(iso_week_of_day(zoned->day).week);
  }
  return blank();
}

FormulaEvalResult eval_datetrunc(FormulaArgs args) {
  if (wrong_count(args, 2)) return std::unexpected(FormulaEvalError::unknown_function("DATETRUNC"));
  auto unit = parse_period_unit("DATETRUNC", args[1]);
  if (!unit) return std::unexpected(unit.error());
  auto zoned = zoned_argument(args[0]);
  if (!zoned) return blank();
  const std::int64_t first = period_first_day(zoned->day, *unit);
  auto start = zoned_local_to_utc_ms(first * model::kMillisPerDay, zoned->zone);
  if (!start) return blank();
  return FormulaValue::date(*start);
}

FormulaEvalResult eval_period(FormulaArgs args) {
  if (wrong_count(args, 2)) return std::unexpected(FormulaEvalError::unknown_function("PERIOD"));
  auto unit = parse_period_unit("PERIOD", args[1]);
  if (!unit) return std::unexpected(unit.error());
  auto zoned = zoned_argument(args[0]);
  if (!zoned) return blank();
  const auto& c = zoned->civil;
  switch (*unit) {
    case PeriodUnit::Year:
      return FormulaValue::text(fmt::format("{}", c.year));
    case PeriodUnit::Quarter:
      return FormulaValue::text(fmt::format("{}-Q{}", c.year, (c.month - 1) / 3 + 1));
    case PeriodUnit::Month:
      return FormulaValue::text(fmt::format("{}-{:02}", c.year, c.month));
    case PeriodUnit::Week: {
      const IsoWeek week = iso_week_of_day(zoned->day);
      return FormulaValue::text(fmt::format("{}-W{:02}", week.year, week.week));
    }
    case PeriodUnit::Day:
      return FormulaValue::text(fmt::format("{}-{:02}-{:02}", c.year, c.month, c.day));
  }
  return blank();
}

FormulaEvalResult eval_datetime_format(FormulaArgs args) {
  if (wrong_count(args, 2)) return std::unexpected(FormulaEvalError::unknown_function("DATETIME_FORMAT"));
  std::string scratch;
  const std::string style = lower_text(text_form_view(args[1], scratch));
  model::DateOptions options;
  if (style == "iso") {
    options.format = model::DateFormat::Iso;
  } else if (style == "us") {
    options.format = model::DateFormat::Us;
  } else if (style == "european") {
    options.format = model::DateFormat::European;
  } else if (style == "friendly") {
    options.format = model::DateFormat::Friendly;
  } else {
    return std::unexpected(type_mismatch("DATETIME_FORMAT", "\"iso\", \"us\", \"european\" or \"friendly\"", args[1]));
  }
  auto ms = date_argument_ms(args[0]);
  // Beyond the representable range the shared formatter would fall back to a
  // raw timestamp text; here such a date is missing.
  if (!ms || !is_representable_date(*ms)) return blank();
  options.include_time = !is_date_without_time(*ms);
  return FormulaValue::text(model::format_date_value(*ms, options));
}

template <bool Before>
FormulaEvalResult eval_compare_dates(FormulaArgs args) {
  if (wrong_count(args, 2)) {
    return std::unexpected(FormulaEvalError::unknown_function(Before ? "IS_BEFORE" : "IS_AFTER"));
  }
  auto a = date_argument_ms(args[0]);
  auto b = date_argument_ms(args[1]);
  if (!a || !b) return blank();
  return FormulaValue::boolean(Before ? *a < *b : *b < *a);
}

// ---- SQL forms ----

template <DatePart Part>
std::optional<std::string> sql_date_part(FormulaSqlArgs args) {
  constexpr std::string_view kWords[] = {"year", "month", "day", "quarter", "week"};
  if (args.size() != 1) return std::nullopt;
  return fmt::format("{}({}, '{}')", kSqlDatePartFunction, args[0].sql, kWords[static_cast<int>(Part)]);
}

std::optional<std::string> sql_datetrunc(FormulaSqlArgs args) {
  if (args.size() != 2) return std::nullopt;
  return fmt::format("{}({}, {})", kSqlDateTruncFunction, args[0].sql, args[1].sql);
}

std::optional<std::string> sql_period(FormulaSqlArgs args) {
  if (args.size() != 2) return std::nullopt;
  return fmt::format("{}({}, {})", kSqlPeriodFunction, args[0].sql, args[1].sql);
}

}  // namespace

void register_date_time_functions(FunctionRegistrar& registrar) {
  registrar.add("TODAY", eval_today);
  registrar.add("NOW", eval_now);
  registrar.add("YEAR", eval_date_part<DatePart::Year>, sql_date_part<DatePart::Year>);
  registrar.add("MONTH", eval_date_part<DatePart::Month>, sql_date_part<DatePart::Month>);
  registrar.add("DAY", eval_date_part<DatePart::Day>, sql_date_part<DatePart::Day>);
  registrar.add("QUARTER", eval_date_part<DatePart::Quarter>, sql_date_part<DatePart::Quarter>);
  registrar.add("WEEK", eval_date_part<DatePart::Week>, sql_date_part<DatePart::Week>);
  registrar.add("DATETRUNC", eval_datetrunc, sql_datetrunc);
  registrar.add("PERIOD", eval_period, sql_period);
  registrar.add("DATETIME_FORMAT", eval_datetime_format);
  registrar.add("IS_BEFORE", eval_compare_dates<true>);
  registrar.add("IS_AFTER", eval_compare_dates<false>);
}

}  // namespace korvell::formula
