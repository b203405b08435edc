#include "storage/tables/sql_steps.hpp"

#include <sqlite3.h>

namespace korvell::storage {

std::int64_t changed_rows(Connection& connection) { return sqlite3_changes64(connection.handle()); }

}  // namespace korvell::storage
