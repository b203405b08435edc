// The scalar SQL functions of a workspace connection that run the formula
// language's date evaluators inside SQLite, so that a date part, a period
// start or a period label computed by a filter, sort or chart query is the
// one the evaluator computes for a record:
//
//   korvell_date_part(date, part)  REAL or NULL     part: year|month|day|quarter|week
//   korvell_date_trunc(date, unit) INTEGER or NULL  UTC ms of the period's start
//   korvell_period(date, unit)     TEXT or NULL     the period's label
//   korvell_wall_ms(instant, zone) INTEGER or NULL  the wall-clock time of the
//                                  instant in the zone, written as a UTC instant
//
// The date is UTC milliseconds, an INTEGER or a whole REAL below 1e15 in
// magnitude. The three formula functions give NULL for any value they cannot
// use, like a blank formula result; only an argument that cannot be read at
// all (text that is not UTF-8) stops the statement. korvell_wall_ms stops the
// statement for an instant that is neither INTEGER nor NULL and for a zone
// that is not TEXT.
//
// The date-times are read in the zone of the formula clock of the thread that
// steps the statement (UTC without one).
//
// Beside them, the functions that apply the evaluator's text, blank, search
// and rounding rules in SQL and read select choices by name
// ("formula/sql_rule_functions.hpp") are registered with them on every
// workspace connection.
#pragma once

#include "storage/database/storage_result.hpp"

struct sqlite3;

namespace korvell::storage {

class Connection;

inline constexpr std::string_view kWallClockFunction = "korvell_wall_ms";

// Registers korvell_date_part, korvell_date_trunc and korvell_period (their
// names owned by "formula/functions/date_values.hpp"), in that
// order, then korvell_text, the rule functions and the choice functions; the
// first refusal is returned as StorageFailed. Every opener of a workspace
// connection calls it right after keying.
Result<void> register_formula_sql_functions(sqlite3* db);
Result<void> register_formula_sql_functions(Connection& connection);

// Registers korvell_wall_ms; registering again replaces the earlier one.
Result<void> register_wall_clock_function(sqlite3* db);
Result<void> register_wall_clock_function(Connection& connection);

}  // namespace korvell::storage
