// The sync state that the local store keeps for a workspace beside the sync
// journal (which reads the data mode row, `workspace_data_mode`): writing the
// data mode, the native cloud scope recorded under "native_cloud_scope_v1",
// and the cloud head operation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "storage/database/storage_result.hpp"
#include "storage/history/sync/cloud_binding.hpp"
#include "storage/history/sync/sync_operations.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::string_view kNativeCloudScopeKey = "native_cloud_scope_v1";

// "local_only", "cloud_primary" or "local_cache".
std::string_view data_mode_text(DataMode mode);

// Inserts or updates the workspace's row; a store bound to a native cloud
// scope accepts only its own workspace (else AuthorizationRevoked).
Result<void> set_workspace_data_mode(WorkspaceStore& store, std::string_view workspace_id, DataMode mode);
// The recorded scope, kept only while the workspace row `workspace_id` (the
// scope's own workspace when not given) still has the scope's instance id.
Result<std::optional<NativeCloudScope>> recorded_native_cloud_scope(
    Connection& connection, std::optional<std::string_view> workspace_id = std::nullopt);
// The recorded scope, kept only while the store's workspace row still has
// the scope's instance id.
Result<std::optional<NativeCloudScope>> active_native_cloud_scope(WorkspaceStore& store);
Result<std::optional<std::string>> cloud_head_operation_id(Connection& connection);

}  // namespace korvell::storage
