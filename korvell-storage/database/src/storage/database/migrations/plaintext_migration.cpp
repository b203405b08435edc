#include "storage/database/migrations/plaintext_migration.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "storage/database/files/fault_injection.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/files/guarded_files.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/sqlite/sql_literals.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

constexpr char kRecoverySlots[] = {'a', 'b', 'c'};

Result<Connection> open_plain_connection(const std::filesystem::path& path) {
  auto c = Connection::open(path);
  if (!c) return c;
  if (auto r = set_busy_timeout(*c); !r) return std::unexpected(r.error());
  return c;
}

Result<std::array<std::filesystem::path, 3>> recovery_slots(const std::filesystem::path& path) {
  std::array<std::filesystem::path, 3> slots;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    auto slot = recovery_copy_path(path, kRecoverySlots[i]);
    if (!slot) return std::unexpected(slot.error());
    slots[i] = *slot;
  }
  return slots;
}

// The first slot of which no family file exists; a testing error counts as taken.
std::optional<std::filesystem::path> free_slot(const std::array<std::filesystem::path, 3>& slots,
                                               const std::filesystem::path* taken = nullptr) {
  for (const auto& slot : slots) {
    if (taken != nullptr && slot == *taken) continue;
    auto exists = any_family_file_exists(slot);
    if (exists && !*exists) return slot;
  }
  return std::nullopt;
}

Result<void> check_path_still(const std::filesystem::path& path, dev_t device, ino_t inode) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return storage_failed();
  if (!S_ISREG(st.st_mode)) return recovery_required();
  if (st.st_dev != device || st.st_ino != inode) return storage_failed();
  return {};
}

// Tries one finished recovery copy; nullopt when the candidate is not usable
// and the next slot should be tried.
std::optional<Result<void>> rebuild_from_candidate(const std::filesystem::path& path,
                                                   const std::filesystem::path& backup,
                                                   const std::array<std::filesystem::path, 3>& slots,
                                                   const std::filesystem::path& candidate_path,
                                                   const DatabaseKey& key) {
  auto exists = path_entry_exists(candidate_path);
  if (!exists) return Result<void>(std::unexpected(exists.error()));
  if (!*exists) return std::nullopt;
  auto companions = has_wal_companions(candidate_path);
  if (!companions) return Result<void>(std::unexpected(companions.error()));
  if (*companions) return std::nullopt;
  auto candidate = open_and_lock_guarded_file(candidate_path);
  if (!candidate) return std::nullopt;
  auto slot = free_slot(slots, &candidate_path);
  if (!slot) return std::nullopt;
  auto fresh = create_guarded_new_file(*slot);
  if (!fresh) return Result<void>(std::unexpected(fresh.error()));
  if (auto r = copy_guarded_file_into(*candidate, *fresh); !r) return r;
  if (!verify_database_integrity(*slot, key)) return std::nullopt;  // the guard destroys the copy
  if (auto r = check_same_file(candidate->path, candidate->device, candidate->inode); !r) return r;
  if (auto r = replace_file_durably(*slot, path); !r) return r;
  fresh->disarm();
  if (auto r = verify_database_integrity(path, key); !r) return r;
  if (auto r = destroy_guarded_file(std::move(*candidate)); !r) return r;
  if (auto r = destroy_recovery_families(slots); !r) return r;
  auto plain = open_and_lock_guarded_file(backup);
  if (!plain) return Result<void>(std::unexpected(plain.error()));
  if (auto r = destroy_guarded_file(std::move(*plain)); !r) return r;
  return discard_file(replace_last_extension(path, kConvertedExtension));
}

}  // namespace

MigrationLock::~MigrationLock() {
  if (fd_) (void)::flock(fd_.get(), LOCK_UN);
}

std::filesystem::path plaintext_backup_path(const std::filesystem::path& path) {
  return replace_last_extension(path, kPlaintextBackupExtension);
}

Result<MigrationLock> take_migration_lock(const std::filesystem::path& database_path) {
  std::filesystem::path lock_path = path_with_suffix(database_path, kMigrationLockSuffix);
  UniqueFd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    if (errno != EEXIST) return storage_failed();
    struct stat st {};
    if (::lstat(lock_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return storage_failed();
    if (auto r = check_private_file(lock_path, st.st_mode, st.st_uid); !r) return std::unexpected(r.error());
    fd = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return storage_failed();
  }
  if (auto r = wait_for_exclusive_lock(fd.get()); !r) return std::unexpected(r.error());
  MigrationLock lock(std::move(fd));
  struct stat path_st {};
  struct stat fd_st {};
  if (::lstat(lock_path.c_str(), &path_st) != 0 || !S_ISREG(path_st.st_mode) || ::fstat(lock.fd(), &fd_st) != 0 ||
      path_st.st_dev != fd_st.st_dev || path_st.st_ino != fd_st.st_ino) {
    return storage_failed();
  }
  return lock;
}

Result<bool> has_wal_companions(const std::filesystem::path& path) {
  auto wal = path_entry_exists(path_with_suffix(path, "-wal"));
  if (!wal) return wal;
  if (*wal) return true;
  return path_entry_exists(path_with_suffix(path, "-shm"));
}

Result<void> set_busy_timeout(Connection& connection) {
  if (sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMs) != SQLITE_OK) return storage_failed();
  return {};
}

Result<std::int32_t> read_user_version(Connection& connection) {
  auto v = connection.query_int64("PRAGMA user_version");
  if (!v) return std::unexpected(v.error());
  return static_cast<std::int32_t>(*v);
}

Result<void> discard_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return storage_failed();
}

Result<void> verify_database_integrity(const std::filesystem::path& path, const DatabaseKey& key) {
  auto c = open_plain_connection(path);
  if (!c) return std::unexpected(c.error());
  if (auto r = apply_database_key(*c, key); !r) return r;
  auto text = c->query_optional_text("PRAGMA integrity_check");
  if (!text || !text->has_value() || **text != "ok") return storage_failed();
  return {};
}

Result<void> migrate_plaintext_database(const std::filesystem::path& path, const DatabaseKey& key) {
  if (auto r = probe_private_folder(path); !r) return r;
  if (auto r = encrypt_plaintext_database(path, key); !r) return r;
  if (::chmod(path.c_str(), 0600) != 0) return storage_failed();
  if (auto r = sync_file(path); !r) return r;
  return sync_parent_folder(path);
}

Result<void> install_converted_file(const std::filesystem::path& converted, const std::filesystem::path& path,
                                    const DatabaseKey& key) {
  if (::rename(converted.c_str(), path.c_str()) != 0) return storage_failed();
  if (auto r = sync_parent_folder(path); !r) return r;
  if (auto r = remove_wal_companions(path); !r) return r;
  return verify_database_integrity(path, key);
}

Result<void> encrypt_plaintext_database(const std::filesystem::path& path, const DatabaseKey& key) {
  const auto converted = replace_last_extension(path, kConvertedExtension);
  const auto backup = plaintext_backup_path(path);
  if (::chmod(path.c_str(), 0600) != 0) return storage_failed();
  if (auto r = discard_file(converted); !r) return r;
  if (auto r = discard_file(backup); !r) return r;

  auto plain = open_plain_connection(path);
  if (!plain) return std::unexpected(plain.error());
  if (auto r = plain->exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"); !r) return r;
  auto version = read_user_version(*plain);
  if (!version) return std::unexpected(version.error());
  {
    WipedString literal(raw_key_literal(key));
    // Built in place (no formatting buffers) so the one copy of the key literal is wiped.
    const std::string indent = "\n" + std::string(16, ' ');
    WipedString batch;
    std::string& text = batch.text();
    text.reserve(512 + converted.native().size() * 2);
    text += indent + "ATTACH DATABASE " + sql_text_literal(converted) + " AS encrypted KEY ";
    text += literal.text();
    text += ";" + indent + "SELECT sqlcipher_export('encrypted');" + indent +
            "PRAGMA encrypted.user_version = " + std::to_string(*version) + ";" + indent + "COMMIT;" + indent +
            "DETACH DATABASE encrypted;" + indent;
    if (auto r = plain->exec(batch.text()); !r) return r;
  }
  if (auto r = make_file_durable_and_private(converted); !r) return r;
  if (auto r = verify_database_integrity(converted, key); !r) return r;
  if (fault_fires(FaultPoint::ConversionAfterExport)) return storage_failed();

  if (auto r = replace_file_durably(path, backup); !r) return r;
  if (fault_fires(FaultPoint::ConversionAfterMoveAside)) return storage_failed();

  auto installed = install_converted_file(converted, path, key);
  if (installed && fault_fires(FaultPoint::ConversionAfterInstall)) return storage_failed();
  if (installed) {
    plain->close();
    if (auto r = remove_wal_companions(backup); !r) return r;
    return remove_file_if_present(backup);
  }
  // Put the plaintext file back; the encrypted attempt leaves nothing behind.
  if (auto r = remove_file_if_present(path); !r) return r;
  if (auto r = replace_file_durably(backup, path); !r) return r;
  if (auto r = remove_file_if_present(converted); !r) return r;
  return installed;
}

Result<void> finish_interrupted_conversion(const std::filesystem::path& path, const std::filesystem::path& backup,
                                           const DatabaseKey& key) {
  auto database = open_guarded_file(path);
  if (!database) return std::unexpected(database.error());
  if (!verify_database_integrity(path, key)) return recovery_required();
  if (auto r = check_path_still(path, database->device, database->inode); !r) return r;
  auto plain = open_and_lock_guarded_file(backup);
  if (!plain) return std::unexpected(plain.error());
  if (auto r = check_path_still(path, database->device, database->inode); !r) return r;
  if (auto r = destroy_guarded_file(std::move(*plain)); !r) return r;
  return check_same_file(path, database->device, database->inode);
}

Result<void> rebuild_from_plaintext_backup(const std::filesystem::path& path, const std::filesystem::path& backup,
                                           const DatabaseKey& key) {
  if (auto r = probe_private_folder(path); !r) return r;
  auto slots = recovery_slots(path);
  if (!slots) return std::unexpected(slots.error());
  for (const auto& candidate : *slots) {
    if (auto done = rebuild_from_candidate(path, backup, *slots, candidate, key)) return *done;
  }
  auto slot = free_slot(*slots);
  if (!slot) return recovery_required();
  auto plain = open_and_lock_guarded_file(backup);
  if (!plain) return std::unexpected(plain.error());
  auto fresh = create_guarded_new_file(*slot);
  if (!fresh) return std::unexpected(fresh.error());
  if (auto r = copy_guarded_file_into(*plain, *fresh); !r) return r;
  if (auto r = encrypt_plaintext_database(*slot, key); !r) return r;
  if (auto r = check_same_file(backup, plain->device, plain->inode); !r) return r;
  if (auto r = replace_file_durably(*slot, path); !r) return r;
  fresh->disarm();
  if (auto r = verify_database_integrity(path, key); !r) return r;
  if (auto r = check_same_file(backup, plain->device, plain->inode); !r) return r;
  if (auto r = destroy_recovery_families(*slots); !r) return r;
  if (auto r = destroy_guarded_file(std::move(*plain)); !r) return r;
  // An encrypted copy that a crash left before it reached P is stale now.
  return discard_file(replace_last_extension(path, kConvertedExtension));
}

Result<void> copy_database_file(WorkspaceStore& store, const std::filesystem::path& destination) {
  Connection& connection = store.connection();
  {
    auto checkpoint = connection.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!checkpoint) return std::unexpected(checkpoint.error());
    auto row = checkpoint->step();
    if (!row || !*row || checkpoint->column_int64(0) != 0) return storage_failed();
  }
  auto tx = WriteTransaction::begin(connection);
  if (!tx) return std::unexpected(tx.error());
  auto copy = [&]() -> bool {
    struct stat wal {};
    if (::stat(path_with_suffix(store.path(), "-wal").c_str(), &wal) == 0 && wal.st_size != 0) return false;
    UniqueFd source(::open(store.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!source) return false;
    UniqueFd target(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target) return false;
    bool ok = copy_file_contents(source.get(), target.get()) && full_flush(target.get());
    if (!ok) {
      target.reset();
      (void)::unlink(destination.c_str());
    }
    return ok;
  };
  if (!copy()) {
    tx->rollback();
    return storage_failed();
  }
  return tx->commit();
}

}  // namespace korvell::storage
