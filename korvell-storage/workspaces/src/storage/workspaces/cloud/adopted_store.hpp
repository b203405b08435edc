// The strict opener of a workspace database that belongs to a native cloud
// scope. The caller hands over the key and the scope it expects; the opener
// proves that the file is an existing, private, encrypted workspace database
// (one link, owned by its folder's owner, not empty, in a private folder)
// that records exactly that scope and serves as the local cache of that
// cloud workspace. Nothing is created, converted or re-keyed.
#pragma once

#include <filesystem>

#include "storage/database/keys/database_key.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/sync/cloud_binding.hpp"

namespace korvell::storage {

// Takes the key over: the caller's 32 bytes are zero when this returns.
Result<WorkspaceStore> open_adopted_workspace_store(const std::filesystem::path& path, DatabaseKey& key,
                                                    const NativeCloudScope& scope);
// A second store on the file of `store`, under the same scope.
Result<WorkspaceStore> reopen_workspace_store_in_scope(WorkspaceStore& store, const NativeCloudScope& scope);
// Rewrites the recorded scope from `old_scope` to `new_scope`, which may
// differ only in its two origins; a database already at `new_scope` passes.
Result<void> move_store_to_new_origins(const std::filesystem::path& path, DatabaseKey& key,
                                       const NativeCloudScope& old_scope, const NativeCloudScope& new_scope);
// The last component is exactly "local.sqlite3".
bool is_local_database_name(const std::filesystem::path& path);

}  // namespace korvell::storage
