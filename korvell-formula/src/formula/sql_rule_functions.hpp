// The SQL functions through which the SQL forms of formulas apply the
// evaluator's own rules where SQLite's built-ins differ: SQLite casts 2.0 to
// "2.0" and 1e15 to "1.0e+15", folds only ASCII letters in LOWER and UPPER,
// trims only spaces, rounds the binary fraction (ROUND(1.005, 2) is 1), lets
// COALESCE skip only NULL, and knows neither the text forms of booleans and
// dates, nor JSON lists and blank JSON, nor the names of select choices. The
// workspace connection registers every function listed here
// ("storage/sql_functions/formula_sql_functions.hpp"); each runs the formula
// rule on its arguments read as formula values:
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
// SQL values read as formula values by their SQL type: NULL and BLOB as blank,
// INTEGER and REAL as a number, TEXT as a text. Each function also takes, after
// its values, one kind word per value (korvell_contains(list, search, 'json',
// '')): 'boolean' reads an INTEGER or REAL as a boolean (non-zero is true),
// 'date' an INTEGER or whole REAL as a date in UTC milliseconds, 'json' a TEXT
// as a JSON document, and any other word reads by SQL type. As in the
// evaluator, a JSON enrichment error cell reads as blank everywhere but in
// korvell_is_blank. A function whose rule fails gives NULL; TEXT that is not
// UTF-8 stops the statement. Results: a boolean as 1 or 0, a date as INTEGER
// milliseconds, a JSON document as its TEXT.
//
// The select cells of a record hold choice ids, while formulas read choice
// names:
//
//   korvell_choice_name(cell, choices)    TEXT or NULL: a single-select cell (a
//                                         choice id) as its choice's name
//   korvell_choice_names(cell, choices)   TEXT or NULL: a multi-select cell (a JSON
//                                         array of choice ids) as the JSON array of
//                                         its choices' names, in the cell's order
//
// `choices` is the field's choices as a JSON array of [id, name] pairs in the
// field's order, [["c1","Red"],["c2","Blue"]]; ids without a choice are
// skipped and a cell left without names gives NULL. A `choices` that does not
// read stops the statement.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/sql_value_kind.hpp"
#include "model/select_config.hpp"

namespace korvell::formula {

inline constexpr std::string_view kSqlTextFormFunction = "korvell_text";
inline constexpr std::string_view kSqlNonBlankFunction = "korvell_nonblank";
inline constexpr std::string_view kSqlChoiceNameFunction = "korvell_choice_name";
inline constexpr std::string_view kSqlChoiceNamesFunction = "korvell_choice_names";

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

// "korvell_text({sql})", with the kind word when SQL cannot tell the kind.
std::string text_form_sql(const TypedSql& value);
// "korvell_nonblank({sql})", likewise.
std::string nonblank_sql(const TypedSql& value);

// The call of the SQL function that runs the named catalogue row on `args`,
// with a kind word per argument when SQL cannot tell the kind of any of them.
// REQUIRES: the row is listed in kSqlRuleFunctions.
std::string sql_rule_call(std::string_view catalogue_name, std::span<const TypedSql> args);

// "korvell_choice_name({cell}, {choices})" or korvell_choice_names for a
// multi-select cell.
std::string choice_names_sql(std::string_view cell_sql, bool multiple, std::string_view choices_sql);
// The `choices` argument of those functions, and its reading; none for a text
// that is not such an array.
std::string select_choices_argument(std::span<const model::SelectChoice> choices);
std::optional<std::vector<model::SelectChoice>> read_select_choices_argument(std::string_view text);

}  // namespace korvell::formula
