// How the formula SQL functions of a workspace connection read their SQL
// arguments as formula values and hand formula values back to SQLite, as
// "formula/sql_rule_functions.hpp" lays down: by SQL type, or by a kind word.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "formula/sql_value_kind.hpp"
#include "formula/value.hpp"

namespace korvell::storage {

// Stops the statement with a function constraint failure naming the argument.
void fail_argument(sqlite3_context* ctx, int index, sqlite3_value* value);

// The text of a TEXT argument, or none when its bytes are not UTF-8.
std::optional<std::string_view> read_text(sqlite3_value* value);

// UTC milliseconds from an INTEGER, or from a whole REAL below 1e15 in
// magnitude; none for any other value.
std::optional<std::int64_t> read_date(sqlite3_value* value);

// The value as a formula value of `kind` where the kind reads it, else by its
// SQL type (NULL and BLOB blank, INTEGER and REAL a number, TEXT a text); none
// when a TEXT is not UTF-8.
std::optional<formula::FormulaValue> read_formula_value(sqlite3_value* value,
                                                        formula::SqlValueKind kind = formula::SqlValueKind::Mixed);

// A boolean as 1 or 0, a date as INTEGER milliseconds, a number as REAL, a
// text or JSON document as TEXT, blank as NULL.
void set_result(sqlite3_context* ctx, const formula::FormulaValue& value);

}  // namespace korvell::storage
