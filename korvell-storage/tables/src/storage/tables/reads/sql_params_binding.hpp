// Binding compiled SQL parameters to a statement: texts as text, reals as
// real, booleans as the integers 0 and 1, null as NULL.
#pragma once

#include "query/sql_fragment.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

// Binds the parameters from `first_index` (1-based) on; the next free index.
Result<int> bind_sql_params(Statement& statement, int first_index, const query::SqlParams& params);

}  // namespace korvell::storage
