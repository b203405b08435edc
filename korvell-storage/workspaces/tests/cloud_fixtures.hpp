// Scopes, keychains and served copies shared by the cloud, lifecycle and
// upkeep tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "storage/database/files/file_checks.hpp"
#include "storage/database/migrations/plaintext_migration.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/history/sync/workspace_rows.hpp"
#include "storage/workspaces/cloud/adopted_store.hpp"
#include "storage/workspaces/cloud/native_adoption.hpp"
#include "storage/workspaces/cloud/registry_cloud_bindings.hpp"
#include "storage/workspaces/lifecycle/database_lifecycle.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage::testing {

inline constexpr std::string_view kInstallation = "0123456789abcdef0123456789abcdef";

inline NativeCloudScope test_scope(std::string workspace = "cloud_ws_1", std::string subject = "acct_1") {
  return NativeCloudScope{"https://claim.example",
                          "https://sync.example",
                          "https://issuer.example",
                          std::move(subject),
                          std::string(kInstallation),
                          std::move(workspace),
                          "inst_1",
                          7};
}

// Secret-store slots kept in memory, with the callback shapes each caller wants.
struct MemoryKeychain {
  std::map<std::string, std::string, std::less<>> slots;
  std::optional<std::string> fail_write_of;

  KeyCallbacks callbacks() {
    KeyCallbacks c;
    c.context = 7;
    c.read = [this](std::uint64_t, std::string_view slot) -> Result<std::optional<std::string>> {
      auto it = slots.find(slot);
      if (it == slots.end()) return std::optional<std::string>();
      return std::optional<std::string>(it->second);
    };
    c.write = [this](std::uint64_t, std::string_view slot, std::string_view text) -> Result<void> {
      if (fail_write_of && *fail_write_of == slot) return storage_failed();
      slots[std::string(slot)] = std::string(text);
      return {};
    };
    c.remove = [this](std::uint64_t, std::string_view slot) -> Result<void> {
      slots.erase(std::string(slot));
      return {};
    };
    return c;
  }
  KeyReadCallback key_reader() {
    return [this](std::uint64_t, std::string_view slot) -> Result<std::optional<DatabaseKey>> {
      auto it = slots.find(slot);
      if (it == slots.end()) return std::optional<DatabaseKey>();
      auto key = decode_hex32(it->second);
      if (!key) return std::unexpected(key.error());
      return std::optional<DatabaseKey>(*key);
    };
  }
  void put(std::string slot, const DatabaseKey& key) { slots[std::move(slot)] = hex_encode_32(key); }
};

inline void make_private_folder(const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), 0700);
}

inline void write_installation_record(const std::filesystem::path& data, std::string_view id = kInstallation) {
  auto path = data / "installation-v1";
  write_file(path, std::string(id) + "\n");
  ::chmod(path.c_str(), 0600);
}

// A key source that hands out the key (and remembers the slot it was asked for).
inline KeySource fixed_key_source(const WorkspaceEntry& entry, const DatabaseKey& key) {
  return KeySource{3, [key](std::uint64_t, std::string_view) -> Result<DatabaseKey> { return key; }, entry};
}

// A fresh keyed store on a new file whose descriptor the store holds.
inline Result<WorkspaceStore> fresh_held_store(const std::filesystem::path& path, const DatabaseKey& key) {
  make_private_folder(path.parent_path());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return storage_failed();
  auto store = open_held_workspace_database(path, key, fd);
  if (!store) {
    ::close(fd);
    return store;
  }
  store->set_held_descriptor(fd);
  return store;
}

// The registry with a native entry for the scope and its database, a served
// copy in local_cache mode, with its key in the keychain; returns the entry.
inline WorkspaceEntry make_native_copy(const std::filesystem::path& data, MemoryKeychain& keychain,
                                       const NativeCloudScope& scope, const DatabaseKey& key,
                                       std::string name = "Cloud copy") {
  auto registry = read_workspace_registry(data);
  if (!registry) return {};
  auto entry = add_native_cloud_entry(*registry, data, name, scope);
  if (!entry) return {};
  make_private_folder(data / "projects");
  {
    auto store = create_cloud_copy_database(entry->path, fixed_key_source(*entry, key), scope);
    if (!store) return {};
    if (!set_workspace_data_mode(*store, scope.workspace_id, DataMode::LocalCache)) return {};
  }
  keychain.put(workspace_key_slot(*entry), key);
  return *entry;
}

}  // namespace korvell::storage::testing
