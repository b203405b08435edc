// The registry's operations on cloud bindings: moving a local entry to a
// native cloud scope, adding the entry of a cloud workspace taken onto this
// device, claiming one entry so that several steps run under one registry
// lock, changing the origins of a claimed scope, removing a claimed entry
// once its database is confirmed, removing a plain local entry, pointing an
// entry at its own database file, and deleting a database file with its
// journal siblings. A failed operation leaves "workspaces.json" and the
// caller's registry value as they were.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "storage/database/storage_result.hpp"
#include "storage/workspaces/registry/workspace_registry.hpp"

namespace korvell::storage {

class WorkspaceStore;

// A hold on one registry entry: the registry lock stays taken until the
// claim is consumed or dropped.
struct RegistryEntryClaim {
  WorkspaceEntry entry;
  RegistryLock lock;
  Sha256 digest{};
};

// The data folder's "projects" joined with the id followed by ".sqlite3".
std::filesystem::path canonical_database_path(const std::filesystem::path& data_folder, std::string_view workspace_id);

// True when the entry is already bound to exactly this scope.
Result<bool> check_move_to_cloud(const std::vector<WorkspaceEntry>& entries, const std::filesystem::path& data_folder,
                                 std::string_view workspace_id, const NativeCloudScope& scope);
Result<WorkspaceEntry> bind_entry_to_native_scope(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                                  std::string_view workspace_id, const NativeCloudScope& scope);
Result<WorkspaceEntry> add_native_cloud_entry(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                              std::string_view name, const NativeCloudScope& scope);

Result<RegistryEntryClaim> claim_registry_entry(const std::filesystem::path& data_folder,
                                                const WorkspaceEntry& expected);
Result<void> verify_registry_claim(const RegistryEntryClaim& claim);
// Only the two origins may change (else AuthorizationRevoked).
Result<void> update_claimed_scope_origins(RegistryEntryClaim claim, const NativeCloudScope& scope);
// The store must be the entry's database, attached to the scope's instance
// and still local_only for the scope's workspace.
Result<void> remove_claimed_entry(RegistryEntryClaim claim, WorkspaceStore& store);

Result<WorkspaceEntry> remove_local_workspace_entry(WorkspaceRegistry& registry,
                                                    const std::filesystem::path& data_folder,
                                                    std::string_view workspace_id);
// A copy of the registry whose entry names its canonical file, and the
// entry's index; nothing is written.
Result<std::pair<WorkspaceRegistry, std::size_t>> entry_with_project_path(const WorkspaceRegistry& registry,
                                                                          const std::filesystem::path& data_folder,
                                                                          std::string_view workspace_id);
bool entry_matches_native_workspace(const WorkspaceEntry& entry, std::string_view subject,
                                    std::string_view cloud_workspace_id);
// The file, then "-wal", "-shm" and "-journal"; missing files are skipped.
Result<void> remove_database_files(const std::filesystem::path& path);

// Only "claim_origin" and "sync_origin" differ (or nothing does).
bool scope_differs_only_in_origins(const NativeCloudScope& old_scope, const NativeCloudScope& new_scope);

}  // namespace korvell::storage
