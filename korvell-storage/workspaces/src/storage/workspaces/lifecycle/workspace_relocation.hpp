// Moving the first local workspace's database from "projects/local.sqlite3"
// (key slot "local-data-key-v1") to its own file "projects/<id>.sqlite3"
// (slot "workspace-data-key-v1.<id>"), the shape every other workspace has.
//
// Files, with P the projects folder and W the workspace id:
//   P/local.sqlite3                      the source
//   P/W.sqlite3.relocating               the copy while it is written
//   P/W.sqlite3 (+ "-wal", "-shm")       the target
//   P/local.sqlite3.migrated[.N]         the source once retired
// The registry entry is the only record of which file is the workspace, and
// it is switched only after the target was verified against the source, so
// an interruption at any step leaves it naming a complete database that
// opens with the key in its slot; running the relocation again finishes the
// move. The source's key slot is never changed or deleted.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "storage/database/keys/database_key.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/workspaces/registry/workspace_registry.hpp"

namespace korvell::storage {

inline constexpr std::string_view kRelocatingExtension = ".relocating";

// The points after which a relocation can be cut short (tests stop there as
// if the process had died).
enum class RelocationStep {
  KeySlotWritten,
  StaleFilesRemoved,
  Copied,
  Renamed,
  Verified,
  RegistrySaved,
  Retired,
};
// True stops the relocation after that step with StorageFailed.
using RelocationInterrupt = std::function<bool(RelocationStep)>;

// The entry as it stands after the relocation.
Result<WorkspaceEntry> relocate_workspace_database(const std::filesystem::path& data_folder,
                                                   const KeyCallbacks& callbacks, std::string_view workspace_id,
                                                   const RelocationInterrupt& interrupt = {});
// Data folder 0700, projects folder 0700, file 0600 when any of them is open
// to group or others; a symbolic link on the way is StorageFailed.
Result<void> restrict_database_permissions(const std::filesystem::path& path);
// The retired copies in `folder` that hold the store's workspace under its key.
std::vector<std::filesystem::path> list_migrated_copies(WorkspaceStore& store, const std::filesystem::path& folder);
// Renames the source to the first free "local.sqlite3.migrated[.N]".
Result<void> retire_local_database(const std::filesystem::path& source);
Result<bool> key_text_matches(const DatabaseKey& key, std::string_view text);

}  // namespace korvell::storage
