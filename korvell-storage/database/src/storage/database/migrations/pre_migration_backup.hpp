// The copy of a workspace database taken before its schema is migrated, in
// the database's folder as "{stem}.pre-migration.{ms}-{pid}.sqlite3" (stem
// "project" when the file name has no UTF-8 stem). An encrypted store's copy
// is encrypted under the store's own key and carries the same user_version.
// The opener deletes it after a successful migration and moves it back over
// the database after a failed one.
#pragma once

#include <cstdint>
#include <filesystem>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::string_view kPreMigrationMarker = ".pre-migration.";

std::filesystem::path pre_migration_backup_path(const std::filesystem::path& database_path, std::uint64_t utc_ms,
                                                long pid);
Result<std::filesystem::path> create_pre_migration_backup(WorkspaceStore& store);
// The stem used by the backup name ("project" when there is no UTF-8 stem).
std::string database_stem_or_project(const std::filesystem::path& database_path);

}  // namespace korvell::storage
