#include "storage/sync_state.hpp"

#include "json/read.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

std::string_view data_mode_text(DataMode mode) {
  switch (mode) {
    case DataMode::LocalOnly:
      return "local_only";
    case DataMode::CloudPrimary:
      return "cloud_primary";
    case DataMode::LocalCache:
      return "local_cache";
  }
  return "local_only";
}

Result<void> set_workspace_data_mode(WorkspaceStore& store, std::string_view workspace_id, DataMode mode) {
  auto scope = active_native_cloud_scope(store);
  if (!scope) return std::unexpected(scope.error());
  // A store that the cloud serves belongs to its scope's workspace only.
  if (scope->has_value() && workspace_id != store.workspace_id()) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  auto stmt = store.connection().prepare(
      "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES (?1, ?2) "
      "ON CONFLICT(workspace_id) DO UPDATE SET data_mode = excluded.data_mode");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, workspace_id) || !stmt->bind(2, data_mode_text(mode))) return storage_failed();
  return stmt->run();
}

Result<std::optional<NativeCloudScope>> active_native_cloud_scope(WorkspaceStore& store) {
  auto stmt = store.connection().prepare(
      "SELECT m.value, w.instance_id FROM storage_metadata m LEFT JOIN workspaces w ON w.id = ?2 WHERE m.key = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, kNativeCloudScopeKey) || !stmt->bind(2, std::string_view(store.workspace_id()))) {
    return storage_failed();
  }
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<NativeCloudScope>();
  auto value = json::parse(stmt->column_text(0), json::ReadOptions{.duplicates = json::DuplicateMembers::Refuse});
  if (!value) return storage_failed();
  auto scope = native_scope_from_json(*value);
  if (!scope) return storage_failed();
  auto instance = stmt->column_optional_text(1);
  if (!instance || *instance != scope->instance_id) return std::optional<NativeCloudScope>();
  return std::optional<NativeCloudScope>(std::move(*scope));
}

Result<std::optional<std::string>> cloud_head_operation_id(Connection& connection) {
  return connection.query_optional_text("SELECT cloud_head_operation_id FROM sync_workspace_state LIMIT 1");
}

}  // namespace korvell::storage
