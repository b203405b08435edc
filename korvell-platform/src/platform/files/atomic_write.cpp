#include "platform/files/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/crypto/random_bytes.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/files/unique_fd.hpp"

namespace korvell::platform::files {
namespace {

std::filesystem::path folder_of(const std::filesystem::path& path) {
  auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

std::expected<void, FileError> write_all(int fd, ByteView bytes, const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(file_error_from_errno(errno, "cannot write", path));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Creates a fresh temporary file beside the target; a random suffix keeps
// concurrent writers (and leftovers of a crash) from colliding.
std::expected<std::pair<UniqueFd, std::filesystem::path>, FileError> create_temporary(const std::filesystem::path& path,
                                                                                      mode_t mode) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto suffix = crypto::random_bytes(6);
    if (!suffix) return std::unexpected(FileError{FileError::Kind::io, 0, suffix.error().message});
    std::filesystem::path temp = path;
    temp += ".tmp-" + encoding::hex_encode(*suffix);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return std::pair{UniqueFd(fd), temp};
    if (errno != EEXIST) return std::unexpected(file_error_from_errno(errno, "cannot create", temp));
  }
  return std::unexpected(file_error_from_errno(EEXIST, "cannot create a temporary file for", path));
}

}  // namespace

std::expected<void, FileError> sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(file_error_from_errno(errno, "cannot open folder", folder));
  if (::fsync(fd.get()) != 0) return std::unexpected(file_error_from_errno(errno, "cannot flush folder", folder));
  return {};
}

std::expected<void, FileError> write_file_atomically(const std::filesystem::path& path, ByteView bytes, mode_t mode) {
  auto created = create_temporary(path, mode);
  if (!created) return std::unexpected(created.error());
  auto& [fd, temp] = *created;

  auto result = [&]() -> std::expected<void, FileError> {
    if (auto ok = write_all(fd.get(), bytes, temp); !ok) return ok;
    if (::fsync(fd.get()) != 0) return std::unexpected(file_error_from_errno(errno, "cannot flush", temp));
    if (fd.reset() != 0) return std::unexpected(file_error_from_errno(errno, "cannot close", temp));
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      return std::unexpected(file_error_from_errno(errno, "cannot replace", path));
    }
    return {};
  }();
  if (!result) {
    ::unlink(temp.c_str());
    return result;
  }
  return sync_folder(folder_of(path));
}

}  // namespace korvell::platform::files
