#include "storage/database/workspace_opener.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "model/identifier.hpp"
#include "model/labels.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/files/fault_injection.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/migrations/plaintext_migration.hpp"
#include "storage/database/migrations/pre_migration_backup.hpp"
#include "storage/database/sql_functions/formula_sql_functions.hpp"
#include "storage/database/store_open_services.hpp"

namespace korvell::storage {

namespace {

constexpr std::string_view kPragmaBlock =
    "PRAGMA foreign_keys = ON;\nPRAGMA journal_mode = WAL;\nPRAGMA synchronous = FULL;";
constexpr std::string_view kReadTuning =
    "PRAGMA cache_size = -64000;\nPRAGMA journal_size_limit = 4194304;\nPRAGMA checkpoint_fullfsync = ON;";
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

enum class VersionRule { RefuseNewer, RequireLatest };

struct Sequence {
  const DatabaseKey* key = nullptr;
  bool allow_backup = false;
  VersionRule version_rule = VersionRule::RefuseNewer;
  int identity_fd = -1;  // checked after reading the version and at the end
  const std::vector<LoadedMigration>* migrations = nullptr;
};

bool is_in_memory(const std::filesystem::path& path) { return path == std::filesystem::path(kInMemoryPath); }

// The size of the file at `path`, symbolic links followed; none when its
// status cannot be read (in practice: no file yet).
std::optional<off_t> database_file_size(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_size;
}

bool status_readable(const std::filesystem::path& path) { return database_file_size(path).has_value(); }

Result<WorkspaceStore> connection_sequence(const std::filesystem::path& path, const Sequence& s) {
  if (!is_in_memory(path)) {
    if (auto r = probe_folder_owner(path); !r) return std::unexpected(r.error());
  }
  const bool is_new = !status_readable(path);
  auto connection = Connection::open(path);
  if (!connection) return std::unexpected(connection.error());
  // Database files are private; SQLite would create them with 0644, and its
  // "-wal" and "-shm" files take the database file's bits.
  if (is_new && !is_in_memory(path) && ::chmod(path.c_str(), 0600) != 0) return storage_failed();
  if (auto r = check_cipher_build(*connection); !r) return std::unexpected(r.error());
  if (auto r = set_busy_timeout(*connection); !r) return std::unexpected(r.error());
  if (s.key != nullptr) {
    if (auto r = apply_database_key(*connection, *s.key); !r) return std::unexpected(r.error());
  }
  if (auto r = register_formula_sql_functions(*connection); !r) return std::unexpected(r.error());
  WorkspaceStore store(path, std::move(*connection),
                       s.key != nullptr ? std::optional<DatabaseKey>(*s.key) : std::nullopt);

  auto current = read_schema_version(store.connection());
  if (!current) return std::unexpected(current.error());
  if (s.identity_fd >= 0) {
    if (auto r = verify_connection_file(store.connection(), path, s.identity_fd); !r) return std::unexpected(r.error());
  }
  std::vector<LoadedMigration> builtin;
  if (s.migrations == nullptr) {
    auto loaded = load_migration_manifest();
    if (!loaded) return std::unexpected(loaded.error());
    builtin = std::move(*loaded);
  }
  const auto& steps = s.migrations != nullptr ? *s.migrations : builtin;
  const std::uint32_t latest = latest_version_of(steps);
  if (s.version_rule == VersionRule::RequireLatest) {
    if (*current != latest) return storage_failed();
  } else if (latest < *current) {
    return fail(ModelError::SchemaTooNew{*current, latest});
  }

  std::optional<std::filesystem::path> backup;
  if (s.allow_backup && *current < latest && !is_new) {
    auto made = create_pre_migration_backup(store);
    if (!made) return std::unexpected(made.error());
    backup = *made;
    if (fault_fires(FaultPoint::MigrationAfterBackup)) return storage_failed();
  }
  if (auto r = store.connection().exec(kPragmaBlock); !r) return std::unexpected(r.error());
  if (auto r = apply_read_tuning(store.connection()); !r) return std::unexpected(r.error());

  auto migrate = [&]() -> Result<void> {
    if (auto r = run_schema_migrations(store.connection(), *current, steps); !r) return r;
    auto id = ensure_workspace_row(store);
    if (!id) return std::unexpected(id.error());
    return assign_workspace_id(store, std::move(*id));
  };
  if (auto migrated = migrate(); !migrated) {
    if (!backup) return std::unexpected(migrated.error());
    { WorkspaceStore dropped = std::move(store); }  // closes the connection, rolling back an open step
    if (auto restored = restore_pre_migration_backup(path, *backup); !restored) {
      return std::unexpected(restored.error());
    }
    return std::unexpected(migrated.error());
  }
  if (backup) {
    if (auto r = remove_file_if_present(*backup); !r) return std::unexpected(r.error());
  }
  if (auto r = recover_interrupted_runs(store); !r) return std::unexpected(r.error());
  repair_table_stats(store);
  if (s.identity_fd >= 0) {
    if (auto r = verify_connection_file(store.connection(), path, s.identity_fd); !r) return std::unexpected(r.error());
  }
  return store;
}

// The single pre-migration copy left beside a missing database, if any.
Result<std::optional<std::filesystem::path>> leftover_pre_migration_backup(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  std::string stem = path.stem().native();
  if (stem.empty() || !platform::unicode::is_valid_utf8(stem)) return storage_failed();
  const std::string prefix = stem + std::string(kPreMigrationMarker);
  std::vector<std::filesystem::path> candidates;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().native();
    if (!platform::unicode::is_valid_utf8(name)) continue;
    if (name.starts_with(prefix) && name.ends_with(".sqlite3")) candidates.push_back(folder / name);
  }
  if (ec) return storage_failed();
  if (candidates.empty()) return std::optional<std::filesystem::path>();
  if (candidates.size() > 1) return recovery_required();
  return std::optional<std::filesystem::path>(candidates.front());
}

Result<void> prepare_database_file(const std::filesystem::path& path, const DatabaseKey& key) {
  const auto backup = plaintext_backup_path(path);
  auto backup_exists = path_entry_exists(backup);
  if (!backup_exists) return std::unexpected(backup_exists.error());
  if (*backup_exists) {
    auto database_exists = path_entry_exists(path);
    if (!database_exists) return std::unexpected(database_exists.error());
    auto companions = has_wal_companions(path);
    if (!companions) return std::unexpected(companions.error());
    if (!*companions) {
      companions = has_wal_companions(backup);
      if (!companions) return std::unexpected(companions.error());
    }
    if (*companions) return recovery_required();
    if (*database_exists) {
      if (auto r = finish_interrupted_conversion(path, backup, key); !r) return r;
    } else if (auto r = rebuild_from_plaintext_backup(path, backup, key); !r) {
      return r;
    }
  }
  auto database_exists = path_entry_exists(path);
  if (!database_exists) return std::unexpected(database_exists.error());
  if (!*database_exists && path.has_parent_path()) {
    auto candidate = leftover_pre_migration_backup(path);
    if (!candidate) return std::unexpected(candidate.error());
    if (*candidate) {
      auto companions = has_wal_companions(path);
      if (!companions) return std::unexpected(companions.error());
      if (!*companions) {
        companions = has_wal_companions(**candidate);
        if (!companions) return std::unexpected(companions.error());
      }
      if (*companions) return recovery_required();
      if (!verify_database_integrity(**candidate, key)) return recovery_required();
      if (auto r = replace_file_durably(**candidate, path); !r) return r;
    }
  }
  return {};
}

Result<bool> starts_with_sqlite_header(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return storage_failed();
  char header[16];
  std::size_t got = 0;
  while (got < sizeof header) {
    ssize_t n = ::read(fd.get(), header + got, sizeof header - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return storage_failed();
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof header && std::memcmp(header, kSqliteHeader, sizeof header) == 0;
}

Result<WorkspaceStore> open_prepared(const std::filesystem::path& path, const DatabaseKey& key,
                                     const OpenOverrides& overrides) {
  Sequence sequence{&key, true, VersionRule::RefuseNewer, -1, overrides.migrations ? &*overrides.migrations : nullptr};
  if (auto r = prepare_database_file(path, key); !r) return std::unexpected(r.error());
  const auto size = database_file_size(path);
  if (!size) return connection_sequence(path, sequence);
  // SQLite takes a file of 0 or 1 bytes for an empty database and would
  // write a new workspace over it; no database is shorter than its header,
  // so such a file is refused as damaged before the engine sees it.
  if (*size < static_cast<off_t>(sizeof kSqliteHeader)) return storage_failed();
  auto first = connection_sequence(path, sequence);
  if (first) return first;
  auto plaintext = starts_with_sqlite_header(path);
  if (!plaintext) return std::unexpected(plaintext.error());
  if (!*plaintext) return first;
  if (auto r = migrate_plaintext_database(path, key); !r) return std::unexpected(r.error());
  return connection_sequence(path, sequence);
}

}  // namespace

Result<WorkspaceStore> open_workspace_database(const std::filesystem::path& path, DatabaseKey& key,
                                               const OpenOverrides& overrides) {
  DatabaseKey owned = key;
  key.wipe();
  if (auto r = probe_folder_owner(path); !r) return std::unexpected(r.error());
  auto lock = take_migration_lock(path);
  if (!lock) return std::unexpected(lock.error());
  return open_prepared(path, owned, overrides);
}

Result<WorkspaceStore> open_held_workspace_database(const std::filesystem::path& path, const DatabaseKey& key,
                                                    int descriptor) {
  return connection_sequence(path, Sequence{&key, false, VersionRule::RefuseNewer, descriptor, nullptr});
}

Result<WorkspaceStore> open_in_memory_workspace_store() {
  return connection_sequence(std::filesystem::path(kInMemoryPath),
                             Sequence{nullptr, false, VersionRule::RefuseNewer, -1, nullptr});
}

Result<WorkspaceStore> reopen_workspace_store(WorkspaceStore& old) {
  if (auto r = verify_database_file(old); !r) return std::unexpected(r.error());
  if (old.held_descriptor() < 0) return storage_failed();
  int duplicate = ::fcntl(old.held_descriptor(), F_DUPFD_CLOEXEC, 3);
  if (duplicate < 0) return storage_failed();
  struct CloseUntilOwned {
    int fd;
    ~CloseUntilOwned() {
      if (fd >= 0) ::close(fd);
    }
  } duplicate_guard{duplicate};
  if (!old.database_key()) return storage_failed();
  DatabaseKey key = *old.database_key();
  auto store = connection_sequence(old.path(), Sequence{&key, false, VersionRule::RequireLatest, duplicate, nullptr});
  if (!store) return store;
  if (auto r = verify_database_file(old); !r) return std::unexpected(r.error());
  store->set_held_descriptor(duplicate);
  duplicate_guard.fd = -1;  // the store owns it now
  if (auto r = verify_database_file(*store); !r) return std::unexpected(r.error());
  return store;
}

Result<void> apply_read_tuning(Connection& connection) { return connection.exec(kReadTuning); }

Result<std::string> ensure_workspace_row(WorkspaceStore& store) {
  auto existing =
      store.connection().query_optional_text("SELECT id FROM workspaces ORDER BY created_at_utc_ms, id LIMIT 1");
  if (!existing) return std::unexpected(existing.error());
  if (existing->has_value()) return **existing;
  std::array<std::uint8_t, 16> random{};
  if (!platform::crypto::fill_random(random)) return fail(ModelError::EntropyUnavailable{});
  std::string id = "ws_" + platform::encoding::hex_encode(random);
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  if (!model::is_valid_identifier(id)) return invalid_value("workspace");
  if (id == "local") return invalid_value("workspace id");
  if (auto r = model::validate_label_text("workspace name", kDefaultWorkspaceName); !r) {
    return std::unexpected(r.error());
  }
  auto insert = store.connection().prepare(
      "INSERT INTO workspaces (id, name, instance_id, created_at_utc_ms)\nVALUES (?1, ?2, NULL, ?3)");
  if (!insert) return std::unexpected(insert.error());
  if (!insert->bind(1, std::string_view(id)) || !insert->bind(2, kDefaultWorkspaceName) || !insert->bind(3, *now)) {
    return storage_failed();
  }
  if (auto r = insert->run(); !r) return std::unexpected(r.error());
  return id;
}

Result<void> assign_workspace_id(WorkspaceStore& store, std::string id) {
  store.set_workspace_id(std::move(id));
  return migrate_legacy_provider_credentials(store);
}

Result<void> restore_pre_migration_backup(const std::filesystem::path& path, const std::filesystem::path& backup) {
  if (auto r = remove_wal_companions(path); !r) return storage_failed();
  if (::rename(backup.c_str(), path.c_str()) != 0) return storage_failed();
  if (auto r = sync_parent_folder(path); !r) return storage_failed();
  return {};
}

void repair_table_stats(WorkspaceStore& store) {
  auto now = now_utc_ms();
  if (!now) return;
  auto update = store.connection().prepare(
      "UPDATE local_table_stats SET "
      "record_count = (SELECT COUNT(*) FROM local_records r WHERE r.table_id = local_table_stats.table_id), "
      "next_position = COALESCE((SELECT MAX(r.position) + 1 FROM local_records r "
      "WHERE r.table_id = local_table_stats.table_id), 0), "
      "updated_at_utc_ms = ?1 "
      "WHERE next_position != COALESCE((SELECT MAX(r.position) + 1 FROM local_records r "
      "WHERE r.table_id = local_table_stats.table_id), 0)");
  if (!update || !update->bind(1, *now)) return;
  (void)update->run();
}

}  // namespace korvell::storage
