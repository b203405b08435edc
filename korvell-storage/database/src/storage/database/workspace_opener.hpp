// The four ways to obtain a WorkspaceStore. All share one connection
// sequence: probe the folder, connect, check the SQLCipher build, key, read
// the schema version (refusing a newer one), back up an existing file that is
// behind, apply the connection settings, migrate, make sure of the workspace
// row and repair derived counters. `open_workspace_database` first prepares
// the file under its migration lock: it finishes interrupted conversions and
// migrations and converts an unencrypted file. No opener returns a partly
// built store, and a failed migration puts the pre-migration copy back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/database/keys/database_key.hpp"
#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

// Replacements for tests and tools.
struct OpenOverrides {
  // The manifest steps to run instead of the built-in ones.
  std::optional<std::vector<LoadedMigration>> migrations;
};

// Takes the key over: the caller's 32 bytes are zero when this returns,
// whatever the outcome.
Result<WorkspaceStore> open_workspace_database(const std::filesystem::path& path, DatabaseKey& key,
                                               const OpenOverrides& overrides = {});
// For a file the caller just created and holds under the migration lock; the
// descriptor stays the caller's.
Result<WorkspaceStore> open_held_workspace_database(const std::filesystem::path& path, const DatabaseKey& key,
                                                    int descriptor);
// An unkeyed database that lives only in memory, with the full schema.
Result<WorkspaceStore> open_in_memory_workspace_store();
// A second store on the file of a store that holds a descriptor and a key;
// the database must be at the latest version. `old` is not changed.
Result<WorkspaceStore> reopen_workspace_store(WorkspaceStore& old);

// The per-connection settings beyond the pragma block.
Result<void> apply_read_tuning(Connection& connection);
// The id of the earliest workspaces row, inserting "My Workspace" when none.
Result<std::string> ensure_workspace_row(WorkspaceStore& store);
Result<void> assign_workspace_id(WorkspaceStore& store, std::string id);
Result<void> restore_pre_migration_backup(const std::filesystem::path& path, const std::filesystem::path& backup);
// Fixes local_table_stats rows whose next position disagrees with the records; never fails.
void repair_table_stats(WorkspaceStore& store);

inline constexpr std::string_view kDefaultWorkspaceName = "My Workspace";

}  // namespace korvell::storage
