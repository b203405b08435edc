#include "storage/workspaces/cloud/installation_record.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/database/files/durable_files.hpp"

namespace korvell::storage {

namespace {

constexpr std::size_t kIdChars = 32;

// The folder is the one described before and private; the descriptor and
// the name are the same private, single-link regular file of its owner.
Result<void> verify_record(const std::filesystem::path& folder, const struct stat& before,
                           const std::filesystem::path& record, int fd) {
  struct stat now {};
  if (::lstat(folder.c_str(), &now) != 0 || !S_ISDIR(now.st_mode) || now.st_dev != before.st_dev ||
      now.st_ino != before.st_ino || (now.st_mode & 0077) != 0) {
    return storage_failed();
  }
  struct stat by_fd {};
  struct stat by_path {};
  if (::fstat(fd, &by_fd) != 0 || ::lstat(record.c_str(), &by_path) != 0 || !S_ISREG(by_fd.st_mode) ||
      !S_ISREG(by_path.st_mode) || by_fd.st_dev != by_path.st_dev || by_fd.st_ino != by_path.st_ino ||
      by_fd.st_nlink != 1 || (by_fd.st_mode & 0077) != 0 || by_fd.st_uid != now.st_uid) {
    return storage_failed();
  }
  return {};
}

}  // namespace

Result<std::string> read_installation_id(const std::filesystem::path& data_folder) {
  struct stat folder {};
  if (::lstat(data_folder.c_str(), &folder) != 0) return storage_failed();
  const auto record = data_folder / kInstallationRecordName;
  UniqueFd fd(::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return storage_failed();
  if (auto r = verify_record(data_folder, folder, record, fd.get()); !r) return std::unexpected(r.error());
  std::string bytes;
  char buffer[kIdChars + 2];
  while (bytes.size() < sizeof buffer) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer - bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return storage_failed();
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (auto r = verify_record(data_folder, folder, record, fd.get()); !r) return std::unexpected(r.error());
  if (bytes.size() != kIdChars + 1 || bytes.back() != '\n') return storage_failed();
  bytes.pop_back();
  for (char c : bytes) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return storage_failed();
  }
  return bytes;
}

}  // namespace korvell::storage
