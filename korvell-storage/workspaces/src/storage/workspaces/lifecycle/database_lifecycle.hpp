// The start and end of whole database files outside the opener: the new
// database of a cloud workspace's copy on this device, and the pruning of
// retired copies that relocating the first local database leaves behind.
//
// Retired copy: a regular file of the projects folder whose name begins with
// "local.sqlite3.migrated". Its open counter is the file of the same name
// followed by ".opens": one unsigned 32-bit count in decimal, no line break,
// counting the opens that have seen the copy. A copy goes at its fifth or a
// later counted open, once its status-change time is at least 14 days old
// and while the current database passes the quick check.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "storage/database/keys/database_key.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/workspaces/registry/workspace_registry.hpp"

namespace korvell::storage {

inline constexpr std::string_view kRetiredCopyPrefix = "local.sqlite3.migrated";
inline constexpr std::string_view kOpenCounterSuffix = ".opens";
inline constexpr std::uint32_t kRetiredCopyKeptOpens = 4;
inline constexpr std::int64_t kRetiredCopyMinAgeSeconds = 1209600;  // 14 days

// How the caller hands over the key of a new copy: whether the callback
// reads or creates it is the caller's business.
struct KeySource {
  std::uint64_t context = 0;
  std::function<Result<DatabaseKey>(std::uint64_t, std::string_view slot)> fetch;
  WorkspaceEntry entry;
};

Result<DatabaseKey> fetch_database_key(const KeySource& source);
// StorageFailed when the database or any of its companion, backup, recovery
// or conversion files exists (the database itself only unless allow_self).
Result<void> ensure_no_workspace_files(const std::filesystem::path& path, bool allow_self);
// Creates the file only when nothing of that workspace exists; a creation
// that fails part-way leaves the file, so a retry stops at the check.
Result<WorkspaceStore> create_cloud_copy_database(const std::filesystem::path& path, const KeySource& source,
                                                  const NativeCloudScope& scope);
// Never fails: every failure skips the file at hand.
void prune_retired_copies(const std::filesystem::path& projects_folder, WorkspaceStore& store,
                          std::chrono::system_clock::time_point now);

}  // namespace korvell::storage
