#include "storage/tables/table_in_workspace.hpp"

#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

Result<void> ensure_table_in_workspace(Connection& connection, std::string_view workspace_id,
                                       std::string_view table_id) {
  auto found = query_optional_int(connection, "SELECT 1 FROM local_tables WHERE workspace_id = ?1 AND id = ?2",
                                  workspace_id, table_id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return invalid_value("table");
  return {};
}

Result<TableSchema> load_workspace_table(WorkspaceStore& store, std::string_view workspace_id,
                                         std::string_view table_id) {
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  return std::move(**table);
}

}  // namespace korvell::storage
