// The workspace registry: "workspaces.json" in the data folder, the list of
// the workspaces of this device. Read without a lock (writers replace the file
// by a rename); every write takes the advisory lock on "workspaces.json.lock",
// checks that the file still has the digest the caller read
// (compare-and-swap), writes "workspaces.json.tmp" durably and renames it
// over the registry, storing the previous bytes as "workspaces.json.bak" once
// when the file held absolute paths.
//
// File format ("version" 1, 2 or 3; a write stores 3 when an entry has a
// native scope, else 2), pretty-printed with two spaces per level:
//   {
//     "version": 2,
//     "workspaces": [
//       {
//         "id": "ws_<32 hex>", "kind": "local" | "cloud", "name": "...",
//         "path": "projects/<file name>", "is_active": true,
//         "owner_subject": "...",            (optional)
//         "cloud": { CloudBinding },         (optional)
//         "last_opened_at_utc_ms": 123       (optional)
//       }
//     ]
//   }
// Optional members are left out when absent; null reads as absent; unknown
// members are ignored; a repeated member makes the file unreadable.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/files/durable_files.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/history/sync/cloud_binding.hpp"

namespace korvell::storage {

inline constexpr std::string_view kRegistryFileName = "workspaces.json";
inline constexpr std::string_view kRegistryLockName = "workspaces.json.lock";
inline constexpr std::string_view kRegistryStagingName = "workspaces.json.tmp";
inline constexpr std::string_view kRegistryBackupName = "workspaces.json.bak";
inline constexpr std::size_t kMaxRegistryBytes = 131072;
inline constexpr std::size_t kMaxWorkspaces = 32;
inline constexpr std::size_t kMaxWorkspaceNameChars = 120;

enum class WorkspaceKind { Local, Cloud };

struct WorkspaceEntry {
  std::string id;
  WorkspaceKind kind = WorkspaceKind::Local;
  std::string name;
  std::filesystem::path path;
  bool is_active = false;
  std::optional<std::string> owner_subject;
  std::optional<CloudBinding> cloud;
  std::optional<std::int64_t> last_opened_at_utc_ms;
  bool operator==(const WorkspaceEntry&) const = default;
  bool has_native_scope() const { return cloud && cloud->native_scope; }
};

struct RegistryFile {
  std::uint32_t version = 2;
  std::vector<WorkspaceEntry> workspaces;
};

using Sha256 = std::array<std::uint8_t, 32>;

struct WorkspaceRegistry {
  std::vector<WorkspaceEntry> workspaces;
  // Digest of the bytes this value was read from or last wrote; absent when
  // built while no file existed.
  std::optional<Sha256> source_digest;
  // The file read held an absolute path: the next overwrite keeps a backup.
  bool backup_pending = false;
};

// The held registry lock. Released by `unlock_workspace_registry` or when dropped.
struct RegistryLock {
  std::filesystem::path data_folder;
  UniqueFd folder_fd;
  UniqueFd lock_fd;
  RegistryLock() = default;
  RegistryLock(RegistryLock&&) noexcept = default;
  RegistryLock& operator=(RegistryLock&&) noexcept = default;
  ~RegistryLock();
};

Result<WorkspaceRegistry> read_workspace_registry(const std::filesystem::path& data_folder);
Result<void> save_workspace_registry(WorkspaceRegistry& registry, const std::filesystem::path& data_folder);
Result<RegistryLock> lock_workspace_registry(const std::filesystem::path& data_folder);
void unlock_workspace_registry(RegistryLock lock);
Result<void> verify_registry_lock(const RegistryLock& lock);
Result<void> write_workspace_registry_locked(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                             const RegistryLock& lock);
// The current bytes, nullopt when the file does not exist.
Result<std::optional<std::string>> read_registry_bytes(const std::filesystem::path& data_folder);
std::optional<RegistryFile> decode_registry_file(std::string_view bytes);
// The registry's text as written (pretty form); entries must be in written form.
std::string encode_registry_file(const RegistryFile& file);
// Re-roots every stored path under the data folder's "projects"; true when
// any stored path was absolute.
Result<bool> resolve_registry_paths(const std::filesystem::path& data_folder, std::vector<WorkspaceEntry>& entries);
void normalise_active_workspace(std::vector<WorkspaceEntry>& entries);
Result<WorkspaceEntry> default_workspace_entry(const std::filesystem::path& data_folder);
Result<WorkspaceEntry> registry_entry_for_writing(const WorkspaceEntry& entry);
Result<WorkspaceEntry> register_workspace(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                          std::string_view name, const std::optional<std::string>& owner_subject,
                                          const std::optional<CloudBinding>& cloud);
// "ws_" and 32 lowercase hexadecimal digits of 16 secure random bytes.
Result<std::string> new_workspace_id();
Sha256 registry_digest(std::string_view bytes);

// The secret-store slot of an entry's database key.
std::string workspace_key_slot(const WorkspaceEntry& entry);
// The entry with this id, or null.
const WorkspaceEntry* find_workspace_entry(const std::vector<WorkspaceEntry>& entries, std::string_view id);

}  // namespace korvell::storage
