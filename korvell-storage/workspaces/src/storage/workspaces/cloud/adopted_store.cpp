#include "storage/workspaces/cloud/adopted_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/json/write.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/migrations/plaintext_migration.hpp"
#include "storage/database/migrations/pre_migration_backup.hpp"
#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/database/sql_functions/formula_sql_functions.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/workspaces/cloud/registry_cloud_bindings.hpp"

namespace korvell::storage {

namespace {

// One link, nothing for group or others, and the path (not followed) is the
// same regular file.
Result<void> check_open_database(int fd, const std::filesystem::path& path) {
  struct stat by_fd {};
  struct stat by_path {};
  if (::fstat(fd, &by_fd) != 0 || by_fd.st_nlink != 1 || (by_fd.st_mode & 0077) != 0) return storage_failed();
  if (::lstat(path.c_str(), &by_path) != 0 || !S_ISREG(by_path.st_mode) || by_path.st_dev != by_fd.st_dev ||
      by_path.st_ino != by_fd.st_ino) {
    return storage_failed();
  }
  return {};
}

Result<WorkspaceStore> open_adopted(const std::filesystem::path& path, const DatabaseKey& key,
                                    const NativeCloudScope& scope) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  if (!path.has_parent_path()) return storage_failed();
  struct stat folder {};
  if (::lstat(path.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || (folder.st_mode & 0077) != 0) {
    return storage_failed();
  }
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return storage_failed();
  if (auto r = check_open_database(fd.get(), path); !r) return std::unexpected(r.error());
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0 || file.st_uid != folder.st_uid || file.st_size == 0) return storage_failed();

  auto connection = Connection::open(path, OpenOptions{.create = false});
  if (!connection) return std::unexpected(connection.error());
  if (auto r = set_busy_timeout(*connection); !r) return std::unexpected(r.error());
  if (auto r = apply_database_key(*connection, key); !r) return std::unexpected(r.error());
  if (auto r = register_formula_sql_functions(*connection); !r) return std::unexpected(r.error());
  if (auto r = check_open_database(fd.get(), path); !r) return std::unexpected(r.error());
  if (auto r = verify_connection_file(*connection, path, fd.get()); !r) return std::unexpected(r.error());
  if (auto r = check_open_database(fd.get(), path); !r) return std::unexpected(r.error());

  WorkspaceStore store(path, std::move(*connection), key);
  store.set_workspace_id(scope.workspace_id);
  // The store closes the descriptor from here on.
  store.set_held_descriptor(::dup(fd.get()));
  if (store.held_descriptor() < 0) return storage_failed();
  fd.reset();

  auto current = read_schema_version(store.connection());
  if (!current) return std::unexpected(current.error());
  auto latest = latest_schema_version();
  if (!latest) return std::unexpected(latest.error());
  if (*current > *latest) return fail(ModelError::SchemaTooNew{*current, *latest});

  auto recorded = active_native_cloud_scope(store);
  if (!recorded) return std::unexpected(recorded.error());
  if (!recorded->has_value() || **recorded != scope) return storage_failed();
  auto mode = workspace_data_mode(store);
  if (!mode) return std::unexpected(mode.error());
  if (!mode->has_value() || (*mode)->workspace_id != scope.workspace_id || (*mode)->mode != DataMode::LocalCache) {
    return storage_failed();
  }

  if (*current < *latest) {
    auto backup = create_pre_migration_backup(store);
    if (!backup) return std::unexpected(backup.error());
    if (auto migrated = run_schema_migrations(store, *current); !migrated) {
      { WorkspaceStore dropped = std::move(store); }
      if (auto restored = restore_pre_migration_backup(path, *backup); !restored) {
        return std::unexpected(restored.error());
      }
      return std::unexpected(migrated.error());
    }
    if (auto r = remove_file_if_present(*backup); !r) return storage_failed();
  }
  if (auto r = store.connection().exec("PRAGMA foreign_keys = ON;"); !r) return storage_failed();
  if (auto r = apply_read_tuning(store.connection()); !r) return std::unexpected(r.error());
  if (auto r = verify_database_file(store); !r) return std::unexpected(r.error());
  return store;
}

}  // namespace

Result<WorkspaceStore> open_adopted_workspace_store(const std::filesystem::path& path, DatabaseKey& key,
                                                    const NativeCloudScope& scope) {
  DatabaseKey owned = key;
  key.wipe();
  return open_adopted(path, owned, scope);
}

Result<WorkspaceStore> reopen_workspace_store_in_scope(WorkspaceStore& store, const NativeCloudScope& scope) {
  if (auto r = verify_database_file(store); !r) return std::unexpected(r.error());
  if (!store.database_key()) return storage_failed();
  DatabaseKey key = *store.database_key();
  auto second = open_adopted_workspace_store(store.path(), key, scope);
  if (!second) return second;
  if (auto r = verify_database_file(store); !r) return std::unexpected(r.error());
  if (auto r = verify_database_file(*second); !r) return std::unexpected(r.error());
  return second;
}

Result<void> move_store_to_new_origins(const std::filesystem::path& path, DatabaseKey& key,
                                       const NativeCloudScope& old_scope, const NativeCloudScope& new_scope) {
  DatabaseKey owned = key;
  key.wipe();
  if (auto r = validate_native_cloud_scope(new_scope); !r) return r;
  if (new_scope == old_scope || !scope_differs_only_in_origins(old_scope, new_scope)) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  auto store = open_adopted(path, owned, old_scope);
  if (!store) {
    // An earlier run may already have written the new scope.
    auto moved = open_adopted(path, owned, new_scope);
    if (!moved) return std::unexpected(moved.error());
    return {};
  }
  auto tx = store->begin_write();
  if (!tx) return storage_failed();
  auto recorded = active_native_cloud_scope(*store);
  if (!recorded) return std::unexpected(recorded.error());
  if (!recorded->has_value() || **recorded != old_scope) return storage_failed();
  auto stmt = store->connection().prepare("UPDATE storage_metadata SET value = ?2 WHERE key = ?1");
  if (!stmt) return storage_failed();
  std::string text = platform::json::write(native_scope_to_json(new_scope));
  if (!stmt->bind(1, kNativeCloudScopeKey) || !stmt->bind(2, std::string_view(text)) || !stmt->run()) {
    return storage_failed();
  }
  if (auto r = tx->commit(); !r) return storage_failed();
  return verify_database_file(*store);
}

bool is_local_database_name(const std::filesystem::path& path) {
  return path.has_filename() && path.filename() == kFirstLocalDatabaseName;
}

}  // namespace korvell::storage
