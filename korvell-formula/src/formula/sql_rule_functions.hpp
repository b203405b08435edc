// The SQL functions through which the SQL forms of formulas apply the
// evaluator's own rules where SQLite's built-ins differ: SQLite casts 2.0 to
// "2.0" and 1e15 to "1.0e+15", folds only ASCII letters in LOWER and UPPER,
// trims only spaces, rounds the binary fraction (ROUND(1.005, 2) is 1) and
// lets COALESCE skip only NULL. The workspace connection registers every
// function listed here ("storage/sql_functions/formula_sql_functions.hpp");
// each runs the formula rule on its arguments read as formula values:
//
//   korvell_text(value)                   TEXT, never NULL: the text form ('' for NULL)
//   korvell_nonblank(value)               the value unchanged, or NULL when it is blank
//   korvell_lower(value)                  LOWER
//   korvell_upper(value)                  UPPER
//   korvell_trim(value)                   TRIM
//   korvell_is_blank(value)               ISBLANK, as 1 or 0
//   korvell_contains(text, search)        CONTAINS, as 1 or 0
//   korvell_starts_with(text, prefix)     STARTS_WITH, as 1 or 0
//   korvell_round(number, digits)         ROUND
//
// SQL values read as formula values: NULL and BLOB as blank, INTEGER and
// REAL as a number, TEXT as a text. A function whose rule fails gives NULL;
// TEXT that is not UTF-8 stops the statement.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korvell::formula {

inline constexpr std::string_view kSqlTextFormFunction = "korvell_text";
inline constexpr std::string_view kSqlNonBlankFunction = "korvell_nonblank";

// A SQL function that calls the evaluator of a catalogue row.
struct SqlRuleFunction {
  std::string_view sql_name;
  std::string_view catalogue_name;
  int arg_count = 1;
};

inline constexpr std::array<SqlRuleFunction, 7> kSqlRuleFunctions = {{
    {"korvell_lower", "LOWER", 1},
    {"korvell_upper", "UPPER", 1},
    {"korvell_trim", "TRIM", 1},
    {"korvell_is_blank", "ISBLANK", 1},
    {"korvell_contains", "CONTAINS", 2},
    {"korvell_starts_with", "STARTS_WITH", 2},
    {"korvell_round", "ROUND", 2},
}};

// "korvell_text({sql})".
std::string text_form_sql(std::string_view sql);
// "korvell_nonblank({sql})".
std::string nonblank_sql(std::string_view sql);

// The call of the SQL function that runs the named catalogue row on `args`.
// REQUIRES: the row is listed in kSqlRuleFunctions.
std::string sql_rule_call(std::string_view catalogue_name, std::span<const std::string> args);

}  // namespace korvell::formula
