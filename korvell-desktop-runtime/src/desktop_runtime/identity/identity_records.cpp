#include "desktop_runtime/identity/identity_records.hpp"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/files/atomic_write.hpp"
#include "platform/files/unique_fd.hpp"

namespace korvell::desktop_runtime {
namespace {

using model::ModelError;
using platform::files::UniqueFd;

constexpr std::size_t kIdBytes = 16;
constexpr std::size_t kApiKeyBytes = 24;
constexpr std::size_t kRecordSize = 33;

std::unexpected<ModelError> storage_failed() { return std::unexpected(ModelError::storage_failed()); }

bool is_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Hex of `count` random bytes; the bytes are wiped before they go.
std::optional<std::string> random_hex(std::size_t count, const RandomSource& random) {
  std::vector<std::uint8_t> bytes(count);
  bool ok = random(bytes);
  std::string text;
  if (ok) {
    text.reserve(count * 2);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (auto b : bytes) {
      text.push_back(kDigits[b >> 4]);
      text.push_back(kDigits[b & 0xf]);
    }
  }
  explicit_bzero(bytes.data(), bytes.size());
  if (!ok) return std::nullopt;
  return text;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The record written complete before it gets its name: an unnamed file
// (O_TMPFILE) linked in, or on file systems without those a temporary name
// hard-linked to the record and removed at once. Answers whether this call
// created the record; false when another caller's record was there first.
std::expected<bool, ModelError> create_record(int dir_fd, const std::filesystem::path& folder,
                                              std::string_view content) {
  UniqueFd fd(::openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  std::string temp_name;
  if (!fd) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return storage_failed();
    temp_name = std::string(kInstallationRecordName) + ".tmp-" + std::to_string(::getpid());
    fd = UniqueFd(::openat(dir_fd, temp_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return storage_failed();
  }
  auto discard = [&] {
    if (!temp_name.empty()) ::unlinkat(dir_fd, temp_name.c_str(), 0);
  };
  if (::fchmod(fd.get(), 0600) != 0 || !write_all(fd.get(), content) || ::fsync(fd.get()) != 0) {
    discard();
    return storage_failed();
  }
  int linked;
  if (temp_name.empty()) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd.get());
    linked = ::linkat(AT_FDCWD, proc.c_str(), dir_fd, kInstallationRecordName.data(), AT_SYMLINK_FOLLOW);
  } else {
    linked = ::linkat(dir_fd, temp_name.c_str(), dir_fd, kInstallationRecordName.data(), 0);
  }
  int link_errno = errno;
  discard();
  (void)folder;
  if (linked == 0) return true;
  if (link_errno == EEXIST) return false;
  return storage_failed();
}

}  // namespace

model::ModelResult<void> check_identity_file(const std::filesystem::path& folder, const std::filesystem::path& record,
                                             const FolderIdentity& recorded, int record_fd) {
  struct stat folder_info {
  }, fd_info{}, path_info{};
  if (::lstat(folder.c_str(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode) ||
      folder_info.st_dev != recorded.device || folder_info.st_ino != recorded.inode ||
      (folder_info.st_mode & 077) != 0) {
    return storage_failed();
  }
  if (::fstat(record_fd, &fd_info) != 0 || ::lstat(record.c_str(), &path_info) != 0) return storage_failed();
  if (fd_info.st_dev != path_info.st_dev || fd_info.st_ino != path_info.st_ino || !S_ISREG(path_info.st_mode)) {
    return storage_failed();
  }
  if (fd_info.st_nlink != 1 || (fd_info.st_mode & 077) != 0 || fd_info.st_uid != recorded.owner) {
    return storage_failed();
  }
  return {};
}

model::ModelResult<std::string> read_identity_record(const std::filesystem::path& folder, const RandomSource& random) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 077) != 0 ||
      info.st_uid != ::geteuid()) {
    return storage_failed();
  }
  FolderIdentity recorded{info.st_dev, info.st_ino, info.st_uid};
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat dir_info {};
  if (!dir || ::fstat(dir.get(), &dir_info) != 0 || dir_info.st_dev != recorded.device ||
      dir_info.st_ino != recorded.inode) {
    return storage_failed();
  }
  auto record_path = folder / kInstallationRecordName;

  std::optional<std::string> written;
  UniqueFd fd(::openat(dir.get(), kInstallationRecordName.data(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno != ENOENT) return storage_failed();
    auto digits = random_hex(kIdBytes, random);
    if (!digits) return storage_failed();
    auto created = create_record(dir.get(), folder, *digits + "\n");
    if (!created) return std::unexpected(created.error());
    if (*created) written = *digits;
    fd = UniqueFd(::openat(dir.get(), kInstallationRecordName.data(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return storage_failed();
  }
  if (auto ok = check_identity_file(folder, record_path, recorded, fd.get()); !ok) return std::unexpected(ok.error());

  std::array<char, kRecordSize + 1> buffer{};
  std::size_t got = 0;
  while (got < buffer.size()) {
    ssize_t n = ::read(fd.get(), buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return storage_failed();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (auto ok = check_identity_file(folder, record_path, recorded, fd.get()); !ok) return std::unexpected(ok.error());
  std::string_view content(buffer.data(), got);
  if (got != kRecordSize || content.back() != '\n' || !is_lower_hex(content.substr(0, 32))) return storage_failed();
  std::string digits(content.substr(0, 32));
  if (written && *written != digits) return storage_failed();
  if (written && ::fsync(dir.get()) != 0) return storage_failed();
  return digits;
}

model::ModelResult<platform::files::FileLock> open_locked_file(const std::filesystem::path& path) {
  auto lock = platform::files::FileLock::try_acquire(path);
  if (!lock) return storage_failed();
  return std::move(*lock);
}

model::ModelResult<platform::files::FileLock> lock_device_owner(const std::filesystem::path& folder,
                                                                std::string_view owner_key) {
  if (owner_key.size() != 64 || !is_lower_hex(owner_key)) return storage_failed();
  return open_locked_file(folder / ("general-device-owner-" + std::string(owner_key) + ".lock"));
}

void release_locked_file(platform::files::FileLock lock) { (void)lock; }

std::string device_records_item_name(const std::filesystem::path& folder) {
  auto digest = platform::crypto::sha256(platform::as_bytes(folder.native()));
  return "general-device-records-v1-" + platform::encoding::hex_encode(digest);
}

model::ModelResult<std::optional<std::string>> read_keychain_text(platform::secrets::SecretStore& store,
                                                                  std::string_view name) {
  auto item = store.get(kIdentitySecretService, name);
  if (!item) return storage_failed();
  if (!*item) return std::optional<std::string>();
  return std::optional<std::string>(std::string(platform::as_text((*item)->view())));
}

model::ModelResult<std::optional<std::string>> read_device_records_item(platform::secrets::SecretStore& store,
                                                                        const std::filesystem::path& folder) {
  auto text = read_keychain_text(store, device_records_item_name(folder));
  if (!text) return text;
  if (*text && (*text)->size() > kDeviceRecordsMaxBytes) return storage_failed();
  return text;
}

model::ModelResult<void> delete_keychain_item(platform::secrets::SecretStore& store, std::string_view name) {
  if (!store.remove(kIdentitySecretService, name)) return storage_failed();
  return {};
}

model::ModelResult<void> store_refresh_token(platform::secrets::SecretStore& store, std::string_view token) {
  if (!store.set(kIdentitySecretService, kRefreshTokenItem, token)) return storage_failed();
  return {};
}

model::ModelResult<std::filesystem::path> canonical_identity_folder(std::filesystem::path path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return storage_failed();
  struct stat info {};
  if (::stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) return storage_failed();
  return std::filesystem::path(resolved);
}

model::ModelResult<std::string> random_hex_32(const RandomSource& random) {
  auto text = random_hex(kIdBytes, random);
  if (!text) return storage_failed();
  return std::move(*text);
}

model::ModelResult<std::string> api_key_text(const RandomSource& random) {
  auto text = random_hex(kApiKeyBytes, random);
  if (!text) return storage_failed();
  std::string key = std::string(kLiveApiKeyPrefix) + *text;
  explicit_bzero(text->data(), text->capacity());
  return key;
}

model::ModelResult<void> sync_parent_folder(const std::filesystem::path& path) {
  auto parent = path.parent_path();
  if (parent.empty() || path == path.root_path()) return storage_failed();
  if (!platform::files::sync_folder(parent)) return storage_failed();
  return {};
}

std::optional<std::unique_lock<std::mutex>> lock_with_deadline(std::mutex& mutex,
                                                               std::chrono::steady_clock::time_point deadline) {
  while (true) {
    std::unique_lock lock(mutex, std::try_to_lock);
    if (lock.owns_lock()) return lock;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace korvell::desktop_runtime
