#include "platform/files/owner_only.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/unique_fd.hpp"

namespace korvell::platform::files {
namespace {

std::unexpected<FileError> wrong_type(const std::filesystem::path& path, const char* expected) {
  return std::unexpected(FileError{FileError::Kind::io, ENOTDIR, path.string() + " exists but is not " + expected});
}

// Narrows an open file or folder to `mode` unless it already has it.
std::expected<void, FileError> restrict_open(int fd, mode_t mode, const std::filesystem::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(file_error_from_errno(errno, "cannot inspect", path));
  if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
    return std::unexpected(file_error_from_errno(errno, "cannot restrict permissions of", path));
  }
  return {};
}

}  // namespace

std::expected<void, FileError> ensure_owner_only_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) {
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (ec) return std::unexpected(file_error_from_errno(ec.value(), "cannot create folder", folder.parent_path()));
  }
  if (::mkdir(folder.c_str(), kOwnerOnlyFolderMode) != 0 && errno != EEXIST) {
    return std::unexpected(file_error_from_errno(errno, "cannot create folder", folder));
  }
  // O_NOFOLLOW: a symbolic link planted in place of the folder is refused.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOTDIR || errno == ELOOP) return wrong_type(folder, "a folder");
    return std::unexpected(file_error_from_errno(errno, "cannot open folder", folder));
  }
  return restrict_open(fd.get(), kOwnerOnlyFolderMode, folder);
}

std::expected<void, FileError> ensure_owner_only_file(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyFileMode));
  if (!fd) {
    if (errno == ELOOP) return wrong_type(file, "a regular file");
    return std::unexpected(file_error_from_errno(errno, "cannot open", file));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(file_error_from_errno(errno, "cannot inspect", file));
  if (!S_ISREG(st.st_mode)) return wrong_type(file, "a regular file");
  return restrict_open(fd.get(), kOwnerOnlyFileMode, file);
}

}  // namespace korvell::platform::files
