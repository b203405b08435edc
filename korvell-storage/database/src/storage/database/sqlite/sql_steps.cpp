#include "storage/database/sqlite/sql_steps.hpp"

namespace korvell::storage {

std::int64_t changed_rows(Connection& connection) { return connection.changes(); }

Result<std::vector<std::string>> first_column_texts(Statement& stmt) {
  std::vector<std::string> out;
  while (true) {
    auto row = stmt.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    out.push_back(stmt.column_text(0));
  }
}

}  // namespace korvell::storage
