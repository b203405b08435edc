// The workspace's own row of a workspace database and its cloud markers:
// the cloud instance id it is attached to, the first workspace id of any
// database, whether another file holds the same workspace, turning a fresh
// store into this device's copy of a workspace the cloud serves, and the
// kept-local marker.
//
// A served copy is recognised by three things written in one transaction:
// its workspaces row carries the cloud workspace and instance ids, its
// sync_workspace_state row says local_only for that workspace, and
// storage_metadata holds the compact scope under "native_cloud_scope_v1".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"
#include "storage/history/sync/cloud_binding.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::string_view kKeptLocalKey = "kept_local_v3";

// 1 to 64 bytes of ASCII letters, digits, "-" and "_" (the ids of a scope).
bool is_cloud_identifier(std::string_view text);

Result<std::optional<std::string>> workspace_instance_id(WorkspaceStore& store);
Result<void> attach_workspace_instance(WorkspaceStore& store, std::string_view workspace_id,
                                       std::string_view instance_id);
// StorageFailed when the table has no row at all.
Result<std::optional<std::string>> first_workspace_id(Connection& connection);
// Opens the file read-only under the store's key; every failure is false.
bool is_same_workspace_file(WorkspaceStore& store, const std::filesystem::path& path);
// The store must be empty; its workspace id becomes the served one.
Result<void> become_served_workspace(WorkspaceStore& store, std::string_view served_workspace_id,
                                     std::string_view served_instance_id, const NativeCloudScope& scope);
Result<bool> has_kept_local_marker(WorkspaceStore& store);

}  // namespace korvell::storage
