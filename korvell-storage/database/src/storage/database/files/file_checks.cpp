#include "storage/database/files/file_checks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <array>
#include <cerrno>

#include "platform/crypto/random_bytes.hpp"
#include "storage/database/files/durable_files.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::string text = path.native();
  text += suffix;
  return std::filesystem::path(text);
}

Result<std::string> owner_probe_name() {
  std::array<std::uint8_t, 16> b{};
  if (!platform::crypto::fill_random(b)) return fail(ModelError::EntropyUnavailable{});
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kOwnerProbePrefix);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) name.push_back('-');
    name.push_back(kHex[b[i] >> 4]);
    name.push_back(kHex[b[i] & 0x0F]);
  }
  return name;
}

Result<bool> path_entry_exists(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return storage_failed();
}

Result<void> probe_folder_owner(const std::filesystem::path& database_path) {
  if (!database_path.has_parent_path() || !database_path.has_filename()) return {};
  std::filesystem::path folder = database_path.parent_path();
  auto existed = path_entry_exists(folder);
  if (!existed) return std::unexpected(existed.error());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return storage_failed();
  if (*existed && folder.filename() != kProjectsFolderName) return {};

  struct stat folder_st {};
  if (::lstat(folder.c_str(), &folder_st) != 0 || !S_ISDIR(folder_st.st_mode)) return storage_failed();
  if (*existed && (folder_st.st_mode & 0022) != 0) return storage_failed();

  auto name = owner_probe_name();
  if (!name) return storage_failed();
  std::filesystem::path probe = folder / *name;
  UniqueFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return storage_failed();
  struct stat probe_st {};
  if (::fstat(fd.get(), &probe_st) != 0) return storage_failed();
  fd.reset();
  if (::unlink(probe.c_str()) != 0) return storage_failed();
  if (probe_st.st_uid != folder_st.st_uid) return storage_failed();
  int rc;
  do {
    rc = ::chmod(folder.c_str(), 0700);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return storage_failed();
  return {};
}

Result<void> verify_descriptor_matches_path(const std::filesystem::path& path, int fd) {
  struct stat fd_st {};
  struct stat path_st {};
  if (::fstat(fd, &fd_st) != 0 || fd_st.st_nlink != 1 || (fd_st.st_mode & 0077) != 0) return storage_failed();
  if (::lstat(path.c_str(), &path_st) != 0 || !S_ISREG(path_st.st_mode)) return storage_failed();
  if (fd_st.st_ino != path_st.st_ino || fd_st.st_dev != path_st.st_dev) return storage_failed();
  return {};
}

Result<void> verify_connection_file(Connection& connection, const std::filesystem::path& path, int fd) {
  if (auto r = verify_descriptor_matches_path(path, fd); !r) return r;
  int moved = 0;
  if (sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0) {
    return storage_failed();
  }
  return verify_descriptor_matches_path(path, fd);
}

Result<void> verify_database_file(WorkspaceStore& store) {
  if (store.held_descriptor() < 0) return storage_failed();
  return verify_connection_file(store.connection(), store.path(), store.held_descriptor());
}

Result<void> remove_file_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return sync_parent_folder(path);
  if (errno == ENOENT) return {};
  return storage_failed();
}

Result<void> remove_wal_companions(const std::filesystem::path& database_path) {
  if (auto r = remove_file_if_present(path_with_suffix(database_path, "-wal")); !r) return r;
  return remove_file_if_present(path_with_suffix(database_path, "-shm"));
}

}  // namespace korvell::storage
