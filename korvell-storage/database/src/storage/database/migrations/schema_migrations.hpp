// Bringing a workspace database to the current schema. The schema version is
// SQLite's user_version. A database goes through the 13 baseline steps built
// into the runner, then through the steps of the embedded manifest (versions
// 14 to 62), each in its own transaction, with foreign keys checked after
// every manifest step; then derived commit data is filled and the database
// tuned. The manifest and every step file are checked (order, names, SHA-256)
// on every load, so a damaged step stops every open before anything changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/database/migrations/embedded_migrations.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::uint32_t kBaselineSchemaVersion = 13;

struct ManifestEntry {
  std::uint32_t version = 0;
  std::string name;
  std::string file;
  std::string checksum;
};

struct LoadedMigration {
  std::string name;
  std::string sql;
  std::uint32_t version = 0;
};

// The built-in manifest, checked.
Result<std::vector<LoadedMigration>> load_migration_manifest();
// A manifest from the given folder of files (tests and tools).
Result<std::vector<LoadedMigration>> load_migration_manifest(std::span<const EmbeddedFile> folder);
// The last step's version (62), or 13 for an empty manifest.
Result<std::uint32_t> latest_schema_version();
std::uint32_t latest_version_of(const std::vector<LoadedMigration>& steps);

Result<std::uint32_t> read_schema_version(Connection& connection);
// StorageFailed when "PRAGMA foreign_key_check" returns any row.
Result<void> check_foreign_keys(Connection& connection);

// REQUIRES: `current` was read with read_schema_version.
Result<void> run_schema_migrations(WorkspaceStore& store, std::uint32_t current);
// The same with the given manifest steps.
Result<void> run_schema_migrations(Connection& connection, std::uint32_t current,
                                   const std::vector<LoadedMigration>& steps);

}  // namespace korvell::storage
