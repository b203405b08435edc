// File routines for moving, copying and destroying whole database files
// during a conversion and its recovery. A file is touched only after it is
// checked to be a private regular file of its folder's owner and only while
// its name still refers to the file that was opened. A file is destroyed by
// emptying it through its own descriptor before its name is removed, so its
// content is gone even under another hard link.
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>

#include "storage/database/files/durable_files.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

struct GuardedFile {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
  UniqueFd fd;
};

// A file this process has just created; dropped while armed it destroys the
// file and its whole family (best effort, never failing).
class NewFileGuard {
 public:
  NewFileGuard(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  NewFileGuard(NewFileGuard&& o) noexcept
      : path_(std::move(o.path_)), fd_(std::move(o.fd_)), armed_(std::exchange(o.armed_, false)) {}
  NewFileGuard(const NewFileGuard&) = delete;
  NewFileGuard& operator=(const NewFileGuard&) = delete;
  NewFileGuard& operator=(NewFileGuard&&) = delete;
  ~NewFileGuard();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }
  void disarm() { armed_ = false; }

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
  bool armed_ = true;
};

// The folder is a directory with bits exactly 0700 owned by the user running us.
Result<void> probe_private_folder(const std::filesystem::path& path);
// Regular file, bits exactly 0600, owned by the folder's owner; else
// StorageRecoveryRequired.
Result<void> check_private_file(const std::filesystem::path& path, mode_t mode, uid_t owner);
Result<GuardedFile> open_guarded_file(const std::filesystem::path& path);
// With a non-blocking exclusive flock; a lock held elsewhere is StorageRecoveryRequired.
Result<GuardedFile> open_and_lock_guarded_file(const std::filesystem::path& path);
Result<void> check_same_file(const std::filesystem::path& path, dev_t device, ino_t inode);
Result<void> destroy_guarded_file(GuardedFile file);
Result<NewFileGuard> create_guarded_new_file(const std::filesystem::path& path);
Result<void> copy_guarded_file_into(GuardedFile& source, NewFileGuard& target);
// Copies in 8192-byte chunks; returns the bytes copied or false.
bool copy_file_contents(int source_fd, int target_fd, std::uint64_t* copied = nullptr);

std::filesystem::path replace_last_extension(const std::filesystem::path& path, std::string_view extension);
// P, its converted file, its plaintext backup, and the "-wal" and "-shm" of each.
std::array<std::filesystem::path, 9> database_file_family(const std::filesystem::path& path);
Result<bool> any_family_file_exists(const std::filesystem::path& path);
Result<void> destroy_recovery_families(const std::array<std::filesystem::path, 3>& slots);
// "{stem}.recovery-{letter}.sqlite3" beside the database.
Result<std::filesystem::path> recovery_copy_path(const std::filesystem::path& path, char letter);

inline constexpr std::string_view kConvertedExtension = "sqlite3.encrypted-tmp";
inline constexpr std::string_view kPlaintextBackupExtension = "sqlite3.plaintext-migration-backup";

}  // namespace korvell::storage
