// Converting an older unencrypted workspace database into an encrypted one in
// place, finishing or repairing a conversion that a crash left half done, the
// migration lock that keeps a second opener or converter of the same file
// out, and the byte copy of an open database into a new file.
//
// Files of a database P (name ending in ".sqlite3"):
//   T  P with "sqlite3.encrypted-tmp" as last extension: the encrypted copy while written
//   B  P with "sqlite3.plaintext-migration-backup": the plaintext file moved aside
//   P.recovery-{a,b,c}: recovery copies made only when rebuilding from B
//   P + ".migration-lock": the lock file, never written, never removed
// At every moment either the plaintext file or a complete encrypted file that
// passed an integrity check exists under a name the next open recognises; the
// plaintext file is destroyed only after the encrypted one passed the check.
#pragma once

#include <cstdint>
#include <filesystem>

#include "storage/database/files/durable_files.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;
class DatabaseKey;
class WorkspaceStore;

inline constexpr std::string_view kMigrationLockSuffix = ".migration-lock";

// The held migration lock; released (unlocked, then closed) when dropped.
class MigrationLock {
 public:
  explicit MigrationLock(UniqueFd fd) : fd_(std::move(fd)) {}
  MigrationLock(MigrationLock&&) noexcept = default;
  MigrationLock& operator=(MigrationLock&&) noexcept = default;
  ~MigrationLock();
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

// Waits at most 5 s. A lock file that is not private to the folder's owner is
// StorageRecoveryRequired.
Result<MigrationLock> take_migration_lock(const std::filesystem::path& database_path);

Result<void> migrate_plaintext_database(const std::filesystem::path& path, const DatabaseKey& key);
Result<void> encrypt_plaintext_database(const std::filesystem::path& path, const DatabaseKey& key);
// "PRAGMA integrity_check" under the key must answer exactly "ok".
Result<void> verify_database_integrity(const std::filesystem::path& path, const DatabaseKey& key);
// P and B both exist: P must pass the check, then B is destroyed.
Result<void> finish_interrupted_conversion(const std::filesystem::path& path, const std::filesystem::path& backup,
                                           const DatabaseKey& key);
// P is missing and B exists: P is rebuilt from a finished recovery copy or from B.
Result<void> rebuild_from_plaintext_backup(const std::filesystem::path& path, const std::filesystem::path& backup,
                                           const DatabaseKey& key);
Result<void> install_converted_file(const std::filesystem::path& converted, const std::filesystem::path& path,
                                    const DatabaseKey& key);
// Copies the store's database file into a new file (which must not exist)
// under the store's write lock, after a truncating checkpoint.
Result<void> copy_database_file(WorkspaceStore& store, const std::filesystem::path& destination);

Result<bool> has_wal_companions(const std::filesystem::path& path);
Result<void> set_busy_timeout(Connection& connection);
Result<std::int32_t> read_user_version(Connection& connection);
// Removes a file; "not found" is success; no folder flush.
Result<void> discard_file(const std::filesystem::path& path);
std::filesystem::path plaintext_backup_path(const std::filesystem::path& path);

}  // namespace korvell::storage
