#include "storage/database/migrations/pre_migration_backup.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/unicode/utf8.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/files/durable_files.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/database/sqlite/sql_literals.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

constexpr int kBackupStepPages = 100;

Result<void> export_encrypted(WorkspaceStore& store, const std::filesystem::path& backup) {
  auto second = Connection::open(store.path());
  if (!second) return storage_failed();
  if (auto r = apply_database_key(*second, *store.database_key()); !r) return r;
  WipedString literal(raw_key_literal(*store.database_key()));
  auto version = read_schema_version(*second);
  if (!version) return storage_failed();
  // Built in place (no formatting buffers) so the one copy of the key literal is wiped.
  WipedString batch;
  std::string& text = batch.text();
  text.reserve(256 + backup.native().size() * 2);
  text += "ATTACH DATABASE ";
  text += sql_text_literal(backup);
  text += " AS backup KEY ";
  text += literal.text();
  text += ";\nSELECT sqlcipher_export('backup');\nPRAGMA backup.user_version = ";
  text += std::to_string(*version);
  text += ";\nDETACH DATABASE backup;";
  return second->exec(batch.text());
}

Result<void> copy_plain(WorkspaceStore& store, const std::filesystem::path& backup) {
  auto target = Connection::open(backup);
  if (!target) return storage_failed();
  sqlite3_backup* copy = sqlite3_backup_init(target->handle(), "main", store.connection().handle(), "main");
  if (copy == nullptr) return storage_failed();
  int rc;
  do {
    rc = sqlite3_backup_step(copy, kBackupStepPages);
  } while (rc == SQLITE_OK);
  int finished = sqlite3_backup_finish(copy);
  if (rc != SQLITE_DONE || finished != SQLITE_OK) return storage_failed();
  return {};
}

}  // namespace

std::string database_stem_or_project(const std::filesystem::path& database_path) {
  std::string stem = database_path.stem().native();
  if (stem.empty() || !platform::unicode::is_valid_utf8(stem)) return "project";
  return stem;
}

std::filesystem::path pre_migration_backup_path(const std::filesystem::path& database_path, std::uint64_t utc_ms,
                                                long pid) {
  std::filesystem::path folder = database_path.parent_path();
  if (folder.empty()) folder = ".";
  return folder /
         fmt::format("{}{}{}-{}.sqlite3", database_stem_or_project(database_path), kPreMigrationMarker, utc_ms, pid);
}

Result<std::filesystem::path> create_pre_migration_backup(WorkspaceStore& store) {
  auto ms = now_utc_ms();
  if (!ms) return std::unexpected(ms.error());
  std::filesystem::path backup =
      pre_migration_backup_path(store.path(), static_cast<std::uint64_t>(*ms), static_cast<long>(::getpid()));
  auto copied = store.database_key() ? export_encrypted(store, backup) : copy_plain(store, backup);
  if (!copied) return std::unexpected(copied.error());
  if (auto r = make_file_durable_and_private(backup); !r) return std::unexpected(r.error());
  return backup;
}

}  // namespace korvell::storage
