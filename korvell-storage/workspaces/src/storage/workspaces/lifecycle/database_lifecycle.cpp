#include "storage/workspaces/lifecycle/database_lifecycle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <limits>

#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/database_health.hpp"
#include "storage/database/files/durable_files.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/migrations/plaintext_migration.hpp"
#include "storage/database/migrations/pre_migration_backup.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/sync/workspace_rows.hpp"

namespace korvell::storage {

namespace {

// The next value of an open counter from its current text.
std::uint32_t next_open_count(const std::filesystem::path& counter) {
  UniqueFd fd(::open(counter.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return 1;
  std::string text;
  char buffer[64];
  while (text.size() <= 64) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) return 1;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!platform::unicode::is_valid_utf8(text)) return 1;
  std::string_view digits = platform::unicode::trim(text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 1;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 1;
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

}  // namespace

Result<DatabaseKey> fetch_database_key(const KeySource& source) {
  if (!source.fetch) return storage_failed();
  return source.fetch(source.context, workspace_key_slot(source.entry));
}

Result<void> ensure_no_workspace_files(const std::filesystem::path& path, bool allow_self) {
  if (!path.has_filename() || !path.has_parent_path()) return storage_failed();
  const std::string name = path.filename().native();
  const std::string stem = path.stem().native();
  if (stem.empty() || !platform::unicode::is_valid_utf8(name) || !platform::unicode::is_valid_utf8(stem)) {
    return storage_failed();
  }
  const std::array<std::string, 5> prefixes = {name + "-", stem + std::string(kPreMigrationMarker), stem + ".recovery-",
                                               name + ".encrypted-tmp", name + ".plaintext-migration-backup"};
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; it != end; it.increment(ec)) {
    if (ec) return storage_failed();
    const std::string entry = it->path().filename().native();
    if (!platform::unicode::is_valid_utf8(entry)) continue;
    if (!allow_self && entry == name) return storage_failed();
    for (const auto& prefix : prefixes) {
      if (entry.starts_with(prefix)) return storage_failed();
    }
  }
  if (ec) return storage_failed();
  return {};
}

Result<WorkspaceStore> create_cloud_copy_database(const std::filesystem::path& path, const KeySource& source,
                                                  const NativeCloudScope& scope) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  if (!path.has_parent_path() || !path.has_filename()) return storage_failed();
  std::error_code ec;
  const auto folder = std::filesystem::canonical(path.parent_path(), ec);
  if (ec) return storage_failed();
  struct stat folder_status {};
  if (::lstat(folder.c_str(), &folder_status) != 0 || !S_ISDIR(folder_status.st_mode)) return storage_failed();
  const auto name = path.filename();
  if (name == "." || name == "..") return storage_failed();
  const auto target = folder / name;
  if (::stat(folder.c_str(), &folder_status) != 0 || (folder_status.st_mode & 0077) != 0) return storage_failed();

  auto lock = take_migration_lock(target);
  if (!lock) return std::unexpected(lock.error());
  if (auto r = ensure_no_workspace_files(target, false); !r) return std::unexpected(r.error());
  UniqueFd fd(::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return storage_failed();
  struct stat created {};
  if (::fstat(fd.get(), &created) != 0 || created.st_uid != folder_status.st_uid) return storage_failed();
  if (auto r = verify_descriptor_matches_path(target, fd.get()); !r) return std::unexpected(r.error());
  auto key = fetch_database_key(source);
  if (!key) return std::unexpected(key.error());
  if (auto r = ensure_no_workspace_files(target, true); !r) return std::unexpected(r.error());
  if (auto r = verify_descriptor_matches_path(target, fd.get()); !r) return std::unexpected(r.error());
  if (::fstat(fd.get(), &created) != 0 || created.st_size != 0) return storage_failed();
  auto store = open_held_workspace_database(target, *key, fd.get());
  key->wipe();
  if (!store) return std::unexpected(store.error());
  if (auto r = verify_descriptor_matches_path(target, fd.get()); !r) return std::unexpected(r.error());
  if (!full_flush(fd.get())) return storage_failed();
  {
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd || !full_flush(folder_fd.get())) return storage_failed();
  }
  // The store keeps its own descriptor of the file for its identity checks.
  store->set_held_descriptor(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (store->held_descriptor() < 0) return storage_failed();
  fd.reset();
  { MigrationLock released = std::move(*lock); }
  if (auto r = become_served_workspace(*store, scope.workspace_id, scope.instance_id, scope); !r) {
    return std::unexpected(r.error());
  }
  return store;
}

void prune_retired_copies(const std::filesystem::path& projects_folder, WorkspaceStore& store,
                          std::chrono::system_clock::time_point now) {
  const std::int64_t now_seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  std::error_code ec;
  std::filesystem::directory_iterator it(projects_folder, ec);
  if (ec) return;
  for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = platform::unicode::to_valid_utf8(it->path().filename().native());
    if (!name.starts_with(kRetiredCopyPrefix)) continue;
    const auto copy = projects_folder / name;
    struct stat st {};
    if (::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!is_same_workspace_file(store, copy)) continue;
    const auto counter = path_with_suffix(copy, kOpenCounterSuffix);
    const std::uint32_t count = next_open_count(counter);
    if (!write_file_durably(counter, std::to_string(count))) continue;
    if (count <= kRetiredCopyKeptOpens) continue;
    if (::stat(copy.c_str(), &st) != 0 || st.st_ctime < 0 || st.st_ctime > now_seconds) continue;
    if (now_seconds - st.st_ctime < kRetiredCopyMinAgeSeconds) continue;
    auto healthy = quick_check_ok(store);
    if (!healthy || !*healthy) continue;
    ::unlink(copy.c_str());
    ::unlink(path_with_suffix(copy, "-wal").c_str());
    ::unlink(counter.c_str());
  }
}

}  // namespace korvell::storage
