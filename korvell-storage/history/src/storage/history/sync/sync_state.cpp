#include "storage/history/sync/sync_state.hpp"

#include "platform/json/read.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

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

Result<std::optional<NativeCloudScope>> recorded_native_cloud_scope(Connection& connection,
                                                                    std::optional<std::string_view> workspace_id) {
  auto text =
      query_optional_string(connection, "SELECT value FROM storage_metadata WHERE key = ?1", kNativeCloudScopeKey);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<NativeCloudScope>();
  auto value = json::parse(**text, json::ReadOptions{.duplicates = json::DuplicateMembers::Refuse});
  if (!value) return storage_failed();
  auto scope = native_scope_from_json(*value);
  if (!scope) return storage_failed();
  auto instance = query_optional_string(connection, "SELECT instance_id FROM workspaces WHERE id = ?1",
                                        workspace_id.value_or(scope->workspace_id));
  if (!instance) return std::unexpected(instance.error());
  if (!*instance || **instance != scope->instance_id) return std::optional<NativeCloudScope>();
  return scope;
}

Result<std::optional<NativeCloudScope>> active_native_cloud_scope(WorkspaceStore& store) {
  return recorded_native_cloud_scope(store.connection(), std::string_view(store.workspace_id()));
}

Result<std::optional<std::string>> cloud_head_operation_id(Connection& connection) {
  return connection.query_optional_text("SELECT cloud_head_operation_id FROM sync_workspace_state LIMIT 1");
}

}  // namespace korvell::storage
