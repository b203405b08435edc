#include "platform/files/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvell::platform::files {

std::expected<FileLock, FileError> FileLock::acquire(const std::filesystem::path& path) { return lock(path, true); }

std::expected<FileLock, FileError> FileLock::try_acquire(const std::filesystem::path& path) {
  return lock(path, false);
}

std::expected<FileLock, FileError> FileLock::lock(const std::filesystem::path& path, bool wait) {
  // Never through a symbolic link, never truncated, and only a file that
  // no one else may write: a planted lock file could otherwise block us.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::unexpected(file_error_from_errno(errno, "cannot open lock file", path));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(file_error_from_errno(errno, "cannot inspect", path));
  if (!S_ISREG(info.st_mode) || (info.st_mode & 077) != 0 || info.st_uid != ::geteuid()) {
    return std::unexpected(FileError{FileError::Kind::io, EPERM, "lock file " + path.string() + " is not owner-only"});
  }
  int op = LOCK_EX | (wait ? 0 : LOCK_NB);
  while (::flock(fd.get(), op) != 0) {
    if (errno == EINTR) continue;
    FileError error = file_error_from_errno(errno, "cannot lock", path);
    if (errno == EWOULDBLOCK) {
      error.kind = FileError::Kind::lock_held;
      error.message = "lock " + path.string() + " is held by another process";
    }
    return std::unexpected(std::move(error));
  }
  return FileLock(std::move(fd), path);
}

}  // namespace korvell::platform::files
