#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>

#include "formula/functions/formula_clock.hpp"
#include "storage/database/sql_functions/formula_sql_functions.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {
namespace {

// 2026-07-06T00:00:00Z and 2026-07-06T15:05:00Z.
constexpr std::int64_t kT = 1783296000000;
constexpr std::int64_t kU = kT + (15 * 60 + 5) * 60 * 1000;

struct SqlResult {
  bool ok = false;
  int type = SQLITE_NULL;
  std::string text;  // the value as SQLite casts it to text
  int extended_code = 0;
};

SqlResult eval(Connection& c, const std::string& expr) {
  SqlResult r;
  auto stmt = c.prepare("SELECT " + expr + ", typeof(" + expr + ")");
  if (!stmt) return r;
  auto row = stmt->step();
  if (!row) {
    r.extended_code = sqlite3_extended_errcode(c.handle());
    return r;
  }
  r.ok = true;
  r.type = stmt->column_type(0);
  r.text = stmt->column_text(0);
  return r;
}

Connection open_with_functions() {
  auto c = Connection::open(":memory:");
  EXPECT_TRUE(c);
  EXPECT_TRUE(register_formula_sql_functions(*c));
  EXPECT_TRUE(register_wall_clock_function(*c));
  return std::move(*c);
}

TEST(SqlFunctionsFormulaDates, ResultsFollowTheEvaluators) {
  Connection c = open_with_functions();
  const std::string t = std::to_string(kT);
  const std::string u = std::to_string(kU);
  struct Case {
    std::string expr;
    int type;
    std::string text;
  };
  const Case cases[] = {
      {"korvell_date_part(" + t + ", 'year')", SQLITE_FLOAT, "2026.0"},
      {"korvell_date_part(" + t + ", 'month')", SQLITE_FLOAT, "7.0"},
      {"korvell_date_part(" + t + ", 'week')", SQLITE_FLOAT, "28.0"},
      {"korvell_date_part(" + t + ", 'quarter')", SQLITE_FLOAT, "3.0"},
      {"korvell_date_part(" + t + ".0, 'day')", SQLITE_FLOAT, "6.0"},
      {"korvell_date_part(1e15, 'day')", SQLITE_NULL, ""},
      {"korvell_date_part(1.5, 'day')", SQLITE_NULL, ""},
      {"korvell_date_part('2026-07-06', 'year')", SQLITE_NULL, ""},
      {"korvell_date_part(NULL, 'year')", SQLITE_NULL, ""},
      {"korvell_date_part(" + t + ", 'Year')", SQLITE_NULL, ""},
      {"korvell_date_part(" + t + ", 7)", SQLITE_NULL, ""},
      {"korvell_date_trunc(" + u + ", 'Month')", SQLITE_INTEGER, std::to_string(kT - 5LL * 86400000)},
      {"korvell_date_trunc(" + u + ", 'decade')", SQLITE_NULL, ""},
      {"korvell_period(" + t + ", 'week')", SQLITE_TEXT, "2026-W28"},
      {"korvell_period(" + t + ", NULL)", SQLITE_NULL, ""},
      {"korvell_wall_ms(" + t + ", 'Europe/Paris')", SQLITE_INTEGER, std::to_string(kT + 7200000)},
      {"korvell_wall_ms(" + t + ", 'utc')", SQLITE_INTEGER, t},
      {"korvell_wall_ms(NULL, 'UTC')", SQLITE_NULL, ""},
      {"korvell_wall_ms(" + t + ", 'Nowhere/City')", SQLITE_NULL, ""},
      {"korvell_wall_ms(253402207200001, 'UTC')", SQLITE_NULL, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expr);
    auto r = eval(c, k.expr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.type, k.type);
    EXPECT_EQ(r.text, k.text);
  }
}

TEST(SqlFunctionsFormulaDates, WrongTypesStopTheStatement) {
  Connection c = open_with_functions();
  for (std::string expr : {"korvell_wall_ms(1.5, 'UTC')", "korvell_wall_ms(0, NULL)", "korvell_wall_ms('0', 'UTC')",
                           "korvell_date_part(0, CAST(x'ff' AS TEXT))"}) {
    SCOPED_TRACE(expr);
    auto r = eval(c, expr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.extended_code, SQLITE_CONSTRAINT_FUNCTION);
  }
}

TEST(SqlFunctionsFormulaDates, DateTimesAreReadInTheSteppingThreadsClock) {
  Connection c = open_with_functions();
  // 23:30 UTC on the 31st is already the 1st in Berlin.
  const std::int64_t late = kT - 5LL * 86400000 - 30 * 60 * 1000;
  const std::string expr = "korvell_date_part(" + std::to_string(late) + ", 'month')";
  EXPECT_EQ(eval(c, expr).text, "6.0");
  auto clock = formula::formula_clock_for_zone("Europe/Berlin");
  formula::with_formula_clock(clock, [&] { EXPECT_EQ(eval(c, expr).text, "7.0"); });
  // A date without a time of day stays in UTC whatever the clock.
  formula::with_formula_clock(
      clock, [&] { EXPECT_EQ(eval(c, "korvell_date_part(" + std::to_string(kT) + ", 'day')").text, "6.0"); });
}

TEST(SqlFunctionsFormulaDates, RegisteringTwiceReplaces) {
  Connection c = open_with_functions();
  EXPECT_TRUE(register_formula_sql_functions(c));
  EXPECT_TRUE(register_wall_clock_function(c));
  EXPECT_EQ(eval(c, "korvell_date_part(0, 'year')").text, "1970.0");
}

}  // namespace
}  // namespace korvell::storage
