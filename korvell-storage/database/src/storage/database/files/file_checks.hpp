// File-system checks around a workspace database: the owner probe of its
// folder, an existence test that does not follow links, the identity check
// between a held descriptor and the file its path names now, and the removal
// of a file and of the database's "-wal" and "-shm" companions. Every failure
// is `StorageFailed`; none of them says why.
#pragma once

#include <filesystem>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::string_view kProjectsFolderName = "projects";
inline constexpr std::string_view kOwnerProbePrefix = ".korvell-owner-probe-";

// ".korvell-owner-probe-" and a new random version-4 UUID.
Result<std::string> owner_probe_name();

// Creates the database's folder when missing; a new folder, and any folder
// named "projects", must be a directory (not a link) without group or other
// write bits whose owner is the user running us; it ends with bits 0700.
Result<void> probe_folder_owner(const std::filesystem::path& database_path);
// True for any entry, a dangling link included; false when not found.
Result<bool> path_entry_exists(const std::filesystem::path& path);
Result<void> verify_descriptor_matches_path(const std::filesystem::path& path, int fd);
// Descriptor and path, then SQLite's own "has moved" test, then descriptor and path again.
Result<void> verify_connection_file(Connection& connection, const std::filesystem::path& path, int fd);
Result<void> verify_database_file(WorkspaceStore& store);
// Removes the entry and flushes its folder; a missing entry is success.
Result<void> remove_file_if_present(const std::filesystem::path& path);
// "-wal", then "-shm".
Result<void> remove_wal_companions(const std::filesystem::path& database_path);
// The path's text followed by a suffix ("-wal", ".migration-lock").
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix);

}  // namespace korvell::storage
