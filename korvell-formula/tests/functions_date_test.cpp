#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "formula/functions/formula_clock.hpp"
#include "functions_eval.hpp"
#include "model/attribution/clock.hpp"
#include "model/date_time.hpp"
#include "model/regional_settings.hpp"

namespace korvell::formula {
namespace {

using testing::eval_text;
using testing::EvalCase;

std::int64_t ms(std::string_view iso) { return *model::parse_date_time_text(iso); }
std::string date_debug(std::string_view iso) { return "Date(" + std::to_string(ms(iso)) + ")"; }

FormulaClock clock_in(std::string_view zone, std::optional<std::int64_t> now = std::nullopt) {
  FormulaClock clock = formula_clock_for_zone(zone);
  clock.now = now;
  return clock;
}

std::string eval_in(std::string_view zone, const std::string& text, const FormulaRow& row = {}) {
  return with_formula_clock(clock_in(zone), [&] { return eval_text(text, row); });
}

TEST(DateFunctionsTest, PartsReadDateTimesInTheClockZone) {
  const FormulaRow row = {
      {"midnight", FormulaValue::date(ms("2026-01-01T00:00:00Z"))},
      {"just_after", FormulaValue::date(ms("2026-01-01T00:00:00.001Z"))},
  };
  EXPECT_EQ(eval_in("America/New_York", "YEAR({midnight})", row), "Number(2026.0)");
  EXPECT_EQ(eval_in("America/New_York", "YEAR({just_after})", row), "Number(2025.0)");
  EXPECT_EQ(eval_text("YEAR({just_after})", row), "Number(2026.0)");
  EXPECT_EQ(eval_in("utc", "DAY({just_after})", row), "Number(1.0)");
  EXPECT_EQ(eval_in("Nowhere/City", "DAY({just_after})", row), "Number(1.0)");

  const std::vector<EvalCase> cases = {
      {"YEAR(\"2026-07-06\")", "Number(2026.0)"},
      {"MONTH(\"2026-07-06\")", "Number(7.0)"},
      {"DAY(\"2026-07-06\")", "Number(6.0)"},
      {"QUARTER(\"2026-08-20\")", "Number(3.0)"},
      {"WEEK(\"2026-07-06\")", "Number(28.0)"},
      {"WEEK(\"2021-01-03\")", "Number(53.0)"},
      {"WEEK(\"2024-12-30\")", "Number(1.0)"},
      {"YEAR(45000)", "Null"},
      {"YEAR(BLANK())", "Null"},
      {"YEAR(\"soon\")", "Null"},
      {"IS_BEFORE(\"2026-01-01\", \"2026-07-06\")", "Boolean(true)"},
      {"IS_AFTER(\"2026-01-01\", \"2026-07-06\")", "Boolean(false)"},
      {"IS_BEFORE(\"2026-01-01\", \"2026-01-01\")", "Boolean(false)"},
      {"IS_AFTER(\"2026-01-01\", \"2026-01-01\")", "Boolean(false)"},
      {"IS_BEFORE(\"2026-01-01\", \"later\")", "Null"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(DateFunctionsTest, TruncationAndPeriods) {
  const std::vector<EvalCase> cases = {
      {"PERIOD(\"2027-01-01\", \"week\")", "Text(\"2026-W53\")"},
      {"PERIOD(\"2024-12-30\", \"week\")", "Text(\"2025-W01\")"},
      {"PERIOD(\"2026-07-06\", \"quarter\")", "Text(\"2026-Q3\")"},
      {"PERIOD(\"2026-07-06\", \"MONTH\")", "Text(\"2026-07\")"},
      {"PERIOD(\"2026-07-06\", \"year\")", "Text(\"2026\")"},
      {"PERIOD(\"2026-07-06\", \"day\")", "Text(\"2026-07-06\")"},
      {"PERIOD(\"2026-07-06\", \"months\")",
       "error: PERIOD expects \"year\", \"quarter\", \"month\", \"week\" or \"day\", got Text(\"months\")"},
      {"PERIOD(\"2026-07-06\", \" month\")",
       "error: PERIOD expects \"year\", \"quarter\", \"month\", \"week\" or \"day\", got Text(\" month\")"},
      {"DATETRUNC(BLANK(), \"decade\")",
       "error: DATETRUNC expects \"year\", \"quarter\", \"month\", \"week\" or \"day\", got Text(\"decade\")"},
      {"DATETRUNC(BLANK(), \"month\")", "Null"},
      {"DATETRUNC(\"2026-07-09\", \"week\")", date_debug("2026-07-06")},
      {"DATETRUNC(\"2026-08-20\", \"quarter\")", date_debug("2026-07-01")},
      {"DATETRUNC(\"2026-08-20T15:00:00Z\", \"Month\")", date_debug("2026-08-01")},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
  // Local midnight of the day before in a zone two hours ahead.
  EXPECT_EQ(eval_in("Europe/Paris", "DATETRUNC(\"2026-07-06T01:30:00Z\", \"day\")"),
            date_debug("2026-07-05T22:00:00Z"));
  EXPECT_EQ(eval_in("Europe/Paris", "DATETRUNC(\"2026-07-06\", \"day\")"), date_debug("2026-07-06"));
  // Santiago skips its midnight on 2026-09-06: the day starts at 01:00 local.
  EXPECT_EQ(eval_in("America/Santiago", "DATETRUNC(\"2026-09-06T18:00:00Z\", \"day\")"),
            date_debug("2026-09-06T04:00:00Z"));
}

TEST(DateFunctionsTest, Formatting) {
  const std::vector<EvalCase> cases = {
      {"DATETIME_FORMAT(\"2026-07-06\", \"iso\")", "Text(\"2026-07-06\")"},
      {"DATETIME_FORMAT(\"2026-07-06\", \"US\")", "Text(\"7/6/2026\")"},
      {"DATETIME_FORMAT(\"2026-07-06\", \"european\")", "Text(\"6/7/2026\")"},
      {"DATETIME_FORMAT(\"2026-07-06\", \"friendly\")", "Text(\"July 6, 2026\")"},
      {"DATETIME_FORMAT(\"2026-07-06T15:05:00Z\", \"iso\")", "Text(\"2026-07-06 3:05 PM\")"},
      {"DATETIME_FORMAT(\"2026-07-06T00:30:00Z\", \"friendly\")", "Text(\"July 6, 2026 12:30 AM\")"},
      {"DATETIME_FORMAT(BLANK(), \"iso\")", "Null"},
      {"DATETIME_FORMAT(BLANK(), \"iso \")",
       "error: DATETIME_FORMAT expects \"iso\", \"us\", \"european\" or \"friendly\", got Text(\"iso \")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
  // Always shown in UTC, whatever the clock's zone.
  EXPECT_EQ(eval_in("Asia/Tokyo", "DATETIME_FORMAT(\"2026-07-06T15:05:00Z\", \"us\")"), "Text(\"7/6/2026 3:05 PM\")");
}

// The first and last representable instants read and format like any other
// date; one millisecond beyond either, and the 64-bit extremes, are missing.
TEST(DateFunctionsTest, EdgesOfTheRepresentableRange) {
  constexpr std::int64_t kFirst = -377'705'023'201'000;  // -9999-01-02T01:59:59Z
  constexpr std::int64_t kLast = 253'402'207'200'000;    // 9999-12-30T22:00:00Z
  struct Case {
    std::int64_t ms;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {kFirst, "DATETIME_FORMAT({d}, \"friendly\")", "Text(\"January 2, -9999 1:59 AM\")"},
      {kFirst, "DATETIME_FORMAT({d}, \"iso\")", "Text(\"-9999-01-02 1:59 AM\")"},
      {kFirst, "PERIOD({d}, \"day\")", "Text(\"-9999-01-02\")"},
      {kFirst, "YEAR({d}) & \"/\" & MONTH({d}) & \"/\" & DAY({d})", "Text(\"-9999/1/2\")"},
      {kLast, "DATETIME_FORMAT({d}, \"us\")", "Text(\"12/30/9999 10:00 PM\")"},
      {kLast, "PERIOD({d}, \"day\")", "Text(\"9999-12-30\")"},
      {ms("-0100-03-01"), "DATETIME_FORMAT({d}, \"friendly\")", "Text(\"March 1, -100\")"},
      {ms("-0100-03-01") - 1, "PERIOD({d}, \"day\")", "Text(\"-100-02-28\")"},
      {kFirst - 1, "DATETIME_FORMAT({d}, \"friendly\")", "Null"},
      {kLast + 1, "DATETIME_FORMAT({d}, \"iso\")", "Null"},
      {std::numeric_limits<std::int64_t>::max(), "DATETIME_FORMAT({d}, \"iso\")", "Null"},
      {std::numeric_limits<std::int64_t>::min(), "DATETIME_FORMAT({d}, \"us\")", "Null"},
      {std::numeric_limits<std::int64_t>::max(), "YEAR({d})", "Null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval_text(c.text, {{"d", FormulaValue::date(c.ms)}}), c.expected) << c.ms << " " << c.text;
  }
}

TEST(DateFunctionsTest, TodayAndNowFollowTheClock) {
  const std::int64_t late = ms("2026-07-06T23:30:00Z");
  EXPECT_EQ(with_formula_clock(clock_in("Asia/Tokyo", late), [] { return eval_text("TODAY()"); }),
            date_debug("2026-07-07"));
  EXPECT_EQ(with_formula_clock(clock_in("UTC", late), [] { return eval_text("TODAY()"); }), date_debug("2026-07-06"));
  EXPECT_EQ(with_formula_clock(clock_in("UTC", late), [] { return eval_text("NOW()"); }),
            "Date(" + std::to_string(late) + ")");
  // A midnight is still read in the zone for TODAY.
  EXPECT_EQ(with_formula_clock(clock_in("America/New_York", ms("2026-07-06")), [] { return eval_text("TODAY()"); }),
            date_debug("2026-07-05"));
  // Installs nest and are undone.
  with_formula_clock(clock_in("UTC", 1), [&] {
    with_formula_clock(clock_in("UTC", 2), [] { EXPECT_EQ(eval_text("NOW()"), "Date(2)"); });
    EXPECT_EQ(eval_text("NOW()"), "Date(1)");
  });
  EXPECT_EQ(current_formula_clock(), nullptr);
  model::RegionalSettings settings;
  settings.time_zone = "Asia/Tokyo";
  EXPECT_EQ(formula_clock_for_workspace(settings).time_zone, formula_clock_for_zone("Asia/Tokyo").time_zone);
  EXPECT_NE(formula_clock_for_workspace(settings).time_zone, nullptr);
  EXPECT_EQ(formula_clock_for_workspace(model::RegionalSettings{}).time_zone, nullptr);
  EXPECT_NE(eval_text("TODAY()"), "Null");
  // Without a fixed now, NOW() reads the one wall clock, which tests replace.
  {
    model::ScopedClockOverride fixed([&] { return model::ScopedClockOverride::reading_at_ms(late); });
    EXPECT_EQ(eval_text("NOW()"), "Date(" + std::to_string(late) + ")");
    EXPECT_EQ(with_formula_clock(clock_in("Asia/Tokyo"), [] { return eval_text("TODAY()"); }),
              date_debug("2026-07-07"));
  }
}

TEST(DateFunctionsTest, SqlForms) {
  using testing::sql_form;
  const std::vector<std::string> one = {"d"};
  const std::vector<std::string> two = {"d", "'week'"};
  EXPECT_EQ(sql_form("YEAR", one), "korvell_date_part(d, 'year')");
  EXPECT_EQ(sql_form("WEEK", one), "korvell_date_part(d, 'week')");
  EXPECT_EQ(sql_form("YEAR", two), std::nullopt);
  EXPECT_EQ(sql_form("DATETRUNC", two), "korvell_date_trunc(d, 'week')");
  EXPECT_EQ(sql_form("PERIOD", two), "korvell_period(d, 'week')");
  EXPECT_EQ(sql_form("PERIOD", one), std::nullopt);
}

TEST(DateArithmeticTest, DateAdd) {
  const std::vector<EvalCase> cases = {
      {"DATEADD(\"2026-01-31\", 1, \"month\")", date_debug("2026-02-28")},
      {"DATEADD(\"2026-01-31\", 1, \"MONTHS\")", date_debug("2026-02-28")},
      {"DATEADD(\"2024-02-29\", 1, \"years\")", date_debug("2025-02-28")},
      {"DATEADD(\"2026-01-31\", -2, \"month\")", date_debug("2025-11-30")},
      {"DATEADD(\"2026-01-01\", 2, \"weeks\")", date_debug("2026-01-15")},
      {"DATEADD(\"2026-01-01\", 36, \"hours\")", date_debug("2026-01-02T12:00:00Z")},
      {"DATEADD(\"2026-01-01\", 90, \"minute\")", date_debug("2026-01-01T01:30:00Z")},
      {"DATEADD(\"2026-01-31\", 1, \"mo\")",
       "error: DATEADD expects years, months, weeks, days, hours or minutes, got Text(\"mo\")"},
      {"DATEADD(\"2026-01-01\", 1.5, \"days\")", "error: DATEADD expects a whole number, got Number(1.5)"},
      {"DATEADD(\"2026-01-01\", 1000000, \"days\")", "Date(88167225600000)"},
      {"DATEADD(\"2026-01-01\", 1000001, \"days\")", "error: DATEADD expects a whole number, got Number(1000001.0)"},
      {"DATEADD(\"2026-01-01\", 1000000, \"years\")", "Null"},
      {"DATEADD(\"2026-01-01\", \"2\", \"days\")", "Null"},
      {"DATEADD(BLANK(), 1.5, \"days\")", "Null"},
      {"DATEADD(BLANK(), 1, \"quarter\")",
       "error: DATEADD expects years, months, weeks, days, hours or minutes, got Text(\"quarter\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(DateArithmeticTest, CalendarUnitsKeepTheWallClockAcrossDaylightSaving) {
  // New York moves its clocks forward at 02:00 on 2026-03-08.
  const std::string zone = "America/New_York";
  EXPECT_EQ(eval_in(zone, "DATEADD(\"2026-03-07T17:00:00Z\", 1, \"day\")"), date_debug("2026-03-08T16:00:00Z"));
  EXPECT_EQ(eval_in(zone, "DATEADD(\"2026-03-07T17:00:00Z\", 24, \"hours\")"), date_debug("2026-03-08T17:00:00Z"));
  EXPECT_EQ(eval_in(zone, "DATEADD(\"2026-03-07T07:30:00Z\", 1, \"day\")"), date_debug("2026-03-08T07:30:00Z"));
  // 01:30 repeats on 2026-11-01: the earlier instant is taken.
  EXPECT_EQ(eval_in(zone, "DATEADD(\"2026-10-31T05:30:00Z\", 1, \"day\")"), date_debug("2026-11-01T05:30:00Z"));
}

TEST(DateArithmeticTest, Differences) {
  const std::vector<EvalCase> cases = {
      {"DATETIME_DIFF(\"2026-02-28\", \"2026-01-31\", \"months\")", "Number(0.0)"},
      {"DATETIME_DIFF(\"2026-03-31\", \"2026-01-31\", \"months\")", "Number(2.0)"},
      {"DATETIME_DIFF(\"2026-03-30\", \"2026-01-31\", \"months\")", "Number(1.0)"},
      {"DATETIME_DIFF(\"2026-01-20\", \"2026-03-15\", \"months\")", "Number(-1.0)"},
      {"DATETIME_DIFF(\"2025-02-28\", \"2024-02-29\", \"years\")", "Number(0.0)"},
      {"DATETIME_DIFF(\"2025-03-01\", \"2024-02-29\", \"years\")", "Number(1.0)"},
      {"DATETIME_DIFF(\"2026-01-03T09:00:00Z\", \"2026-01-01T10:00:00Z\", \"days\")", "Number(1.0)"},
      {"DATETIME_DIFF(\"2026-01-03T09:00:00Z\", \"2026-01-01T10:00:00Z\", \"hours\")", "Number(47.0)"},
      {"DATETIME_DIFF(\"2026-01-01T10:59:00Z\", \"2026-01-01T10:00:00Z\", \"hours\")", "Number(0.0)"},
      {"DATETIME_DIFF(\"2026-01-01T12:00:00Z\", \"2026-01-01T10:30:00Z\", \"hours\")", "Number(1.0)"},
      {"DATETIME_DIFF(\"2026-01-01T10:30:00Z\", \"2026-01-01T12:00:00Z\", \"hours\")", "Number(-1.0)"},
      {"DATETIME_DIFF(\"2026-03-01\", \"2026-01-15\", \"days\")", "Number(45.0)"},
      {"DATETIME_DIFF(\"2026-03-01\", \"2026-01-15\", \"weeks\")", "Number(6.0)"},
      {"DATETIME_DIFF(\"2026-01-15\", \"2026-03-01\", \"weeks\")", "Number(-6.0)"},
      {"DATETIME_DIFF(\"2026-01-15T10:00:00Z\", \"2026-01-15T10:00:00Z\", \"years\")", "Number(0.0)"},
      {"DATETIME_DIFF(\"2026-01-15\", BLANK(), \"days\")", "Null"},
      {"DATETIME_DIFF(BLANK(), BLANK(), \"fortnight\")",
       "error: DATETIME_DIFF expects years, months, weeks, days, hours or minutes, got Text(\"fortnight\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
  const std::string mixed = "DATETIME_DIFF(\"2026-01-03T09:00:00Z\", \"2026-01-01\", \"days\")";
  EXPECT_EQ(eval_in("UTC", mixed), "Number(2.0)");
  EXPECT_EQ(eval_in("Europe/Paris", mixed), "Null");
  EXPECT_EQ(eval_in("Europe/Paris", "DATETIME_DIFF(\"2026-01-03T09:00:00Z\", \"2026-01-01\", \"hours\")"),
            "Number(57.0)");
}

}  // namespace
}  // namespace korvell::formula
