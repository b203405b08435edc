#include "storage/database/files/guarded_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unicode/utf8.hpp"
#include "storage/database/files/file_checks.hpp"

namespace korvell::storage {

namespace {

constexpr std::size_t kCopyChunk = 8192;
constexpr mode_t kPermissionMask = 0777;  // set-id and sticky bits are ignored

void empty_and_flush(int fd) {
  (void)::ftruncate(fd, 0);
  (void)full_flush(fd);
}

Result<struct stat> lstat_path(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return storage_failed();
  return st;
}

// The file name without its last extension; a name without a dot, or whose
// only dot leads, is its own stem, and so is "..".
std::optional<std::string> file_stem(const std::filesystem::path& path) {
  if (!path.has_filename()) return std::nullopt;
  std::string name = path.filename().native();
  if (name == "." || name == "..") return name == ".." ? std::optional<std::string>(name) : std::nullopt;
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::filesystem::path replace_last_extension(const std::filesystem::path& path, std::string_view extension) {
  std::filesystem::path out = path;
  out.replace_extension(std::string(extension));
  return out;
}

std::array<std::filesystem::path, 9> database_file_family(const std::filesystem::path& path) {
  auto converted = replace_last_extension(path, kConvertedExtension);
  auto backup = replace_last_extension(path, kPlaintextBackupExtension);
  return {path,
          converted,
          backup,
          path_with_suffix(path, "-wal"),
          path_with_suffix(path, "-shm"),
          path_with_suffix(converted, "-wal"),
          path_with_suffix(converted, "-shm"),
          path_with_suffix(backup, "-wal"),
          path_with_suffix(backup, "-shm")};
}

Result<std::filesystem::path> recovery_copy_path(const std::filesystem::path& path, char letter) {
  auto stem = file_stem(path);
  if (!stem || !platform::unicode::is_valid_utf8(*stem)) return storage_failed();
  return path.parent_path() / (*stem + ".recovery-" + letter + ".sqlite3");
}

Result<void> probe_private_folder(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return storage_failed();
  std::filesystem::path folder = path.parent_path();
  auto st = lstat_path(folder);
  if (!st || !S_ISDIR(st->st_mode) || (st->st_mode & kPermissionMask) != 0700) return storage_failed();
  auto name = owner_probe_name();
  if (!name) return storage_failed();
  std::filesystem::path probe = folder / *name;
  UniqueFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return storage_failed();
  struct stat probe_st {};
  bool read_owner = ::fstat(fd.get(), &probe_st) == 0;
  fd.reset();
  bool removed = ::unlink(probe.c_str()) == 0;
  if (!read_owner || !removed || probe_st.st_uid != st->st_uid) return storage_failed();
  return {};
}

Result<void> check_private_file(const std::filesystem::path& path, mode_t mode, uid_t owner) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  struct stat folder_st {};
  if (::stat(folder.c_str(), &folder_st) != 0) return storage_failed();
  if (!S_ISREG(mode) || (mode & kPermissionMask) != 0600 || owner != folder_st.st_uid) return recovery_required();
  return {};
}

Result<void> check_same_file(const std::filesystem::path& path, dev_t device, ino_t inode) {
  auto st = lstat_path(path);
  if (!st) return std::unexpected(st.error());
  if (!S_ISREG(st->st_mode)) return recovery_required();
  if (st->st_dev != device || st->st_ino != inode) return storage_failed();
  return {};
}

Result<GuardedFile> open_guarded_file(const std::filesystem::path& path) {
  if (auto r = probe_private_folder(path); !r) return std::unexpected(r.error());
  auto st = lstat_path(path);
  if (!st) return std::unexpected(st.error());
  if (auto r = check_private_file(path, st->st_mode, st->st_uid); !r) return std::unexpected(r.error());
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return storage_failed();
  struct stat fd_st {};
  if (::fstat(fd.get(), &fd_st) != 0 || fd_st.st_dev != st->st_dev || fd_st.st_ino != st->st_ino) {
    return storage_failed();
  }
  if (auto r = check_same_file(path, fd_st.st_dev, fd_st.st_ino); !r) return std::unexpected(r.error());
  return GuardedFile{path, fd_st.st_dev, fd_st.st_ino, std::move(fd)};
}

Result<GuardedFile> open_and_lock_guarded_file(const std::filesystem::path& path) {
  auto file = open_guarded_file(path);
  if (!file) return file;
  if (::flock(file->fd.get(), LOCK_EX | LOCK_NB) != 0) return recovery_required();
  return file;
}

Result<void> destroy_guarded_file(GuardedFile file) {
  auto same = [&]() -> Result<void> {
    auto st = lstat_path(file.path);
    if (!st) return std::unexpected(st.error());
    if (st->st_dev != file.device || st->st_ino != file.inode) return storage_failed();
    return {};
  };
  if (auto r = same(); !r) return r;
  if (::ftruncate(file.fd.get(), 0) != 0 || !full_flush(file.fd.get())) return storage_failed();
  if (auto r = same(); !r) return r;
  if (::unlink(file.path.c_str()) != 0) return storage_failed();
  return {};
}

Result<NewFileGuard> create_guarded_new_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return storage_failed();
  return NewFileGuard(path, std::move(fd));
}

NewFileGuard::~NewFileGuard() {
  if (!armed_) return;
  if (fd_) empty_and_flush(fd_.get());
  for (const auto& member : database_file_family(path_)) {
    UniqueFd fd(::open(member.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) continue;
    empty_and_flush(fd.get());
    (void)::unlink(member.c_str());
  }
}

bool copy_file_contents(int source_fd, int target_fd, std::uint64_t* copied) {
  char buffer[kCopyChunk];
  std::uint64_t total = 0;
  while (true) {
    ssize_t n = ::read(source_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::write(target_fd, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
    total += static_cast<std::uint64_t>(n);
  }
  if (copied != nullptr) *copied = total;
  return true;
}

Result<void> copy_guarded_file_into(GuardedFile& source, NewFileGuard& target) {
  if (::lseek(source.fd.get(), 0, SEEK_SET) != 0) return storage_failed();
  if (!copy_file_contents(source.fd.get(), target.fd()) || !full_flush(target.fd())) return storage_failed();
  return check_same_file(source.path, source.device, source.inode);
}

Result<bool> any_family_file_exists(const std::filesystem::path& path) {
  for (const auto& member : database_file_family(path)) {
    auto exists = path_entry_exists(member);
    if (!exists) return std::unexpected(exists.error());
    if (*exists) return true;
  }
  return false;
}

Result<void> destroy_recovery_families(const std::array<std::filesystem::path, 3>& slots) {
  for (const auto& slot : slots) {
    for (const auto& member : database_file_family(slot)) {
      auto exists = path_entry_exists(member);
      if (!exists) return std::unexpected(exists.error());
      if (!*exists) continue;
      auto st = lstat_path(member);
      if (!st) return std::unexpected(st.error());
      if (auto r = check_private_file(member, st->st_mode, st->st_uid); !r) return r;
      UniqueFd fd(::open(member.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
      if (!fd) return storage_failed();
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return recovery_required();
      struct stat fd_st {};
      if (::fstat(fd.get(), &fd_st) != 0 || fd_st.st_dev != st->st_dev || fd_st.st_ino != st->st_ino) {
        return storage_failed();
      }
      if (::ftruncate(fd.get(), 0) != 0 || !full_flush(fd.get())) return storage_failed();
      if (auto r = check_same_file(member, fd_st.st_dev, fd_st.st_ino); !r) return r;
      if (::unlink(member.c_str()) != 0) return storage_failed();
    }
  }
  return {};
}

}  // namespace korvell::storage
