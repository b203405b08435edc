// Registration of the SQL functions that apply the evaluator's text, blank,
// search and rounding rules and read select choices by name, as listed in
// "formula/sql_rule_functions.hpp".
#pragma once

#include "storage/database/storage_result.hpp"

struct sqlite3;

namespace korvell::storage {

// Registers korvell_text, korvell_nonblank, the rule functions and the choice
// functions, each with and without its kind words; the first refusal is
// returned as StorageFailed.
Result<void> register_formula_rule_functions(sqlite3* db);

}  // namespace korvell::storage
