// An exclusive advisory lock on a lock file (flock), held until the FileLock
// is destroyed. flock locks belong to an open file, so two FileLocks on one
// path exclude each other across processes and across threads alike. The lock
// file is created (owner-only) when missing and left in place on release:
// deleting it would let a waiter lock an unlinked file. A symbolic link, a
// file of another kind, another owner or with group or other permission
// bits is refused.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/files/file_error.hpp"
#include "platform/files/unique_fd.hpp"

namespace korvell::platform::files {

class FileLock {
 public:
  // Waits until the lock is free.
  static std::expected<FileLock, FileError> acquire(const std::filesystem::path& path);
  // Does not wait: fails with Kind::lock_held when another holder has it, and
  // with another kind for any other failure.
  static std::expected<FileLock, FileError> try_acquire(const std::filesystem::path& path);

  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;
  ~FileLock() = default;  // closing the file releases the lock

  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return fd_.get(); }

 private:
  FileLock(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  static std::expected<FileLock, FileError> lock(const std::filesystem::path& path, bool wait);

  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace korvell::platform::files
