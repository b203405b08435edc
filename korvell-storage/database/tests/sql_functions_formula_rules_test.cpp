// The SQL functions that apply the evaluator's text, blank and rounding rules
// inside SQLite, where its built-ins differ, read values of the kinds SQL
// cannot tell by their kind words, and read select cells by choice names.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "storage/database/sql_functions/formula_sql_functions.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {
namespace {

struct SqlResult {
  bool ok = false;
  std::string type;  // typeof() of the value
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
  r.text = stmt->column_text(0);
  r.type = stmt->column_text(1);
  return r;
}

Connection open_with_functions() {
  auto c = Connection::open(":memory:");
  EXPECT_TRUE(c);
  EXPECT_TRUE(register_formula_sql_functions(*c));
  return std::move(*c);
}

TEST(SqlFunctionsFormulaRules, ResultsFollowTheEvaluators) {
  Connection c = open_with_functions();
  struct Case {
    std::string expr;
    std::string type;
    std::string text;
  };
  const Case cases[] = {
      // Text form: numbers as formulas write them, NULL as the empty text.
      {"korvell_text(2.0)", "text", "2"},
      {"korvell_text(1e15)", "text", "1000000000000000"},
      {"korvell_text(0.1 + 0.2)", "text", "0.30000000000000004"},
      {"korvell_text(-2.5)", "text", "-2.5"},
      {"korvell_text(7)", "text", "7"},
      {"korvell_text(NULL)", "text", ""},
      {"korvell_text('ÉLAN')", "text", "ÉLAN"},
      {"korvell_text(2.0) || korvell_text(821785.0)", "text", "2821785"},
      // Case mapping over all of Unicode.
      {"korvell_upper('straße')", "text", "STRASSE"},
      {"korvell_lower('ÉLAN')", "text", "élan"},
      {"korvell_lower('İ')", "text", "i̇"},
      {"korvell_lower('ΣΑΣ')", "text", "σας"},
      {"korvell_upper(2.0)", "text", "2"},
      {"korvell_upper(NULL)", "null", ""},
      {"korvell_trim('  a b  ')", "text", "a b"},
      {"korvell_trim(char(9) || 'x')", "text", "\tx"},
      {"korvell_trim(NULL)", "null", ""},
      // Blank: NULL and white space of any kind.
      {"korvell_is_blank(char(9))", "integer", "1"},
      {"korvell_is_blank(char(160))", "integer", "1"},
      {"korvell_is_blank(NULL)", "integer", "1"},
      {"korvell_is_blank('x')", "integer", "0"},
      {"korvell_is_blank(0)", "integer", "0"},
      {"korvell_nonblank(char(9))", "null", ""},
      {"korvell_nonblank(NULL)", "null", ""},
      {"korvell_nonblank(' a ')", "text", " a "},
      {"korvell_nonblank(2.5)", "real", "2.5"},
      {"korvell_nonblank(3)", "integer", "3"},
      // Searches lower-case both sides fully; wildcards are plain characters.
      {"korvell_contains('STRASSE', 'ß')", "integer", "0"},
      {"korvell_contains('Straße', 'SS')", "integer", "0"},
      {"korvell_contains('ÉLAN', 'é')", "integer", "1"},
      {"korvell_contains('50%_off', '%_')", "integer", "1"},
      {"korvell_contains('abc', '%')", "integer", "0"},
      {"korvell_contains(NULL, '')", "integer", "1"},
      {"korvell_contains(NULL, 'a')", "integer", "0"},
      {"korvell_contains(2.0, '.')", "integer", "0"},
      {"korvell_starts_with('Élan', 'é')", "integer", "1"},
      {"korvell_starts_with('Vp', 'VPS')", "integer", "0"},
      // Rounding half away from zero on the decimal text.
      {"korvell_round(1.005, 2)", "real", "1.01"},
      {"korvell_round(2.675, 2)", "real", "2.68"},
      {"korvell_round(-2.5, 0)", "real", "-3.0"},
      {"korvell_round(NULL, 2)", "null", ""},
      {"korvell_round('abc', 2)", "null", ""},
      {"korvell_round(1.5, 11)", "null", ""},
      {"korvell_round(1.5, NULL)", "null", ""},
      // Kind words: booleans and dates by their formula text, JSON as a document
      // whose enrichment error cells read as blank, but for ISBLANK.
      {"korvell_text(1, 'boolean')", "text", "true"},
      {"korvell_text(0.0, 'boolean')", "text", "false"},
      {"korvell_text(NULL, 'boolean')", "text", ""},
      {"korvell_text(1783296000000, 'date')", "text", "2026-07-06"},
      {"korvell_text(1783350300000, 'date')", "text", "2026-07-06T15:05:00Z"},
      {"korvell_text(-1, 'date')", "text", "1969-12-31T23:59:59.999Z"},
      {"korvell_text(7, '')", "text", "7"},
      {"korvell_text('[1]', 'json')", "text", "[1]"},
      {"korvell_text('{\"_korvell_error\":{}}', 'json')", "text", ""},
      {"korvell_upper(1, 'boolean')", "text", "TRUE"},
      {"korvell_is_blank(0, 'boolean')", "integer", "0"},
      {"korvell_is_blank('[]', 'json')", "integer", "1"},
      {"korvell_is_blank('null', 'json')", "integer", "1"},
      {"korvell_is_blank('[]', '')", "integer", "0"},
      {"korvell_is_blank('{\"skipped\":\"cap_reached\"}', 'json')", "integer", "1"},
      {"korvell_is_blank('{\"_korvell_error\":{}}', 'json')", "integer", "0"},
      {"korvell_nonblank('{}', 'json')", "null", ""},
      {"korvell_nonblank('{\"_korvell_error\":{}}', 'json')", "null", ""},
      {"korvell_nonblank('[0]', 'json')", "text", "[0]"},
      {"korvell_nonblank(1, 'boolean')", "integer", "1"},
      {"korvell_contains('[\"Red\",\"Blue\"]', 'red', 'json', '')", "integer", "1"},
      {"korvell_contains('[\"Red\",\"Blue\"]', 'e', 'json', '')", "integer", "0"},
      {"korvell_contains('[\"Red\",\"Blue\"]', 'e', '', '')", "integer", "1"},
      {"korvell_contains('[1,true]', 1, 'json', 'boolean')", "integer", "1"},
      {"korvell_starts_with(1783296000000, '2026-07', 'date', '')", "integer", "1"},
      // Select cells by their choices' names, in the cell's order.
      {"korvell_choice_name('c2', '[[\"c1\",\"Red\"],[\"c2\",\"Blue\"]]')", "text", "Blue"},
      {"korvell_choice_name('gone', '[[\"c1\",\"Red\"]]')", "null", ""},
      {"korvell_choice_name(NULL, '[[\"c1\",\"Red\"]]')", "null", ""},
      {"korvell_choice_names('[\"c2\",\"gone\",\"c1\"]', '[[\"c1\",\"Red\"],[\"c2\",\"Blue\"]]')", "text",
       "[\"Blue\",\"Red\"]"},
      {"korvell_choice_names('[\"gone\"]', '[[\"c1\",\"Red\"]]')", "null", ""},
      {"korvell_choice_names('[]', '[]')", "null", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expr);
    auto r = eval(c, k.expr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.type, k.type);
    EXPECT_EQ(r.text, k.text);
  }
}

TEST(SqlFunctionsFormulaRules, TextThatIsNotUtf8AndUnreadableChoicesStopTheStatement) {
  Connection c = open_with_functions();
  for (std::string expr :
       {"korvell_text(CAST(x'ff' AS TEXT))", "korvell_upper(CAST(x'ff' AS TEXT))",
        "korvell_nonblank(CAST(x'ff' AS TEXT))", "korvell_contains('a', CAST(x'ff' AS TEXT))",
        "korvell_is_blank(CAST(x'ff' AS TEXT), 'json')", "korvell_choice_name(CAST(x'ff' AS TEXT), '[]')",
        "korvell_choice_name('c1', 'not json')", "korvell_choice_names('[\"c1\"]', '[[\"c1\"]]')",
        "korvell_choice_names('[\"c1\"]', NULL)"}) {
    SCOPED_TRACE(expr);
    auto r = eval(c, expr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.extended_code, SQLITE_CONSTRAINT_FUNCTION);
  }
}

}  // namespace
}  // namespace korvell::storage
