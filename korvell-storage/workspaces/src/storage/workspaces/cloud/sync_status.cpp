#include "storage/workspaces/cloud/sync_status.hpp"

#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

Result<std::optional<std::string>> read_pull_cursor(WorkspaceStore& store, std::string_view workspace_id) {
  auto stmt =
      store.connection().prepare("SELECT last_cloud_operation_id FROM sync_pull_cursors WHERE workspace_id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, workspace_id)) return storage_failed();
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  return stmt->column_optional_text(0);
}

Result<SyncStatusSnapshot> sync_status_snapshot(WorkspaceStore& store, std::string_view workspace_id) {
  SyncStatusSnapshot snapshot;
  auto cursor = read_pull_cursor(store, workspace_id);
  if (!cursor) return std::unexpected(cursor.error());
  snapshot.last_pulled_operation_id = std::move(*cursor);
  auto unsent = store.connection().query_int64("SELECT COUNT(*) FROM sync_outbox WHERE push_state <> 'acked'");
  if (!unsent) return std::unexpected(unsent.error());
  if (*unsent < 0) return storage_failed();
  snapshot.unacknowledged_operations = static_cast<std::uint64_t>(*unsent);
  return snapshot;
}

}  // namespace korvell::storage
