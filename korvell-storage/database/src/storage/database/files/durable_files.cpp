#include "storage/database/files/durable_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace korvell::storage {

bool full_flush(int fd) {
  int rc;
  do {
#ifdef F_FULLFSYNC
    rc = ::fcntl(fd, F_FULLFSYNC);
#else
    rc = ::fsync(fd);
#endif
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

Result<void> sync_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd || !full_flush(fd.get())) return storage_failed();
  return {};
}

Result<void> sync_parent_folder(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd || !full_flush(fd.get())) return storage_failed();
  return {};
}

Result<void> make_file_durable_and_private(const std::filesystem::path& path) {
  if (::chmod(path.c_str(), 0600) != 0) return storage_failed();
  if (auto r = sync_file(path); !r) return r;
  return sync_parent_folder(path);
}

Result<void> verify_open_file_identity(int fd, const std::filesystem::path& path) {
  struct stat open_st {};
  struct stat path_st {};
  if (::fstat(fd, &open_st) != 0 || !S_ISREG(open_st.st_mode) || open_st.st_nlink != 1) {
    return storage_failed();
  }
  if (::lstat(path.c_str(), &path_st) != 0 || !S_ISREG(path_st.st_mode)) return storage_failed();
  if (open_st.st_dev != path_st.st_dev || open_st.st_ino != path_st.st_ino) return storage_failed();
  return {};
}

Result<void> write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return storage_failed();
  if (auto r = verify_open_file_identity(fd.get(), path); !r) return r;
  if (::ftruncate(fd.get(), 0) != 0) return storage_failed();
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::pwrite(fd.get(), bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return storage_failed();
    }
    written += static_cast<std::size_t>(n);
  }
  if (!full_flush(fd.get())) return storage_failed();
  if (auto r = verify_open_file_identity(fd.get(), path); !r) return r;
  if (fd.reset() != 0) return storage_failed();
  return {};
}

Result<void> replace_file_durably(const std::filesystem::path& staging, const std::filesystem::path& target) {
  if (::rename(staging.c_str(), target.c_str()) != 0) return storage_failed();
  return sync_parent_folder(target);
}

Result<void> wait_for_exclusive_lock(int fd) {
  auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return storage_failed();
    if (std::chrono::steady_clock::now() >= deadline) return storage_failed();
    // sleep_for resumes after a signal for the rest of its time.
    std::this_thread::sleep_for(kLockPoll);
  }
}

}  // namespace korvell::storage
