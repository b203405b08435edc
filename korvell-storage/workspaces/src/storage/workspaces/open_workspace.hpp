// Opening a workspace of this device for the window: the registry entry
// becomes two independent stores on its encrypted database (one for the
// window's commands, one for the upkeep thread), the entry becomes the only
// active one with its open time, and a usage event is recorded. Databases
// bound to a native cloud scope are refused here (they are adopted by the
// cloud pages instead).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "storage/database/keys/database_key.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/workspaces/registry/workspace_registry.hpp"

namespace korvell::storage {

// Day counts that thin version snapshots.
struct HistoryRetentionPolicy {
  std::int64_t keep_all_days = 0;
  std::int64_t keep_daily_days = 0;
  std::int64_t keep_weekly_days = 0;
  bool operator==(const HistoryRetentionPolicy&) const = default;
};

inline constexpr HistoryRetentionPolicy kLocalRetentionPolicy{7, 30, 30};
inline constexpr std::chrono::seconds kUpkeepInterval{600};

struct OpenedWorkspace {
  WorkspaceEntry entry;                                      // as written by the open: active, with its open time
  std::optional<HistoryRetentionPolicy> snapshot_retention;  // present without a cloud binding
  WorkspaceStore primary;
  WorkspaceStore secondary;
};

Result<OpenedWorkspace> open_registered_workspace(const std::filesystem::path& data_folder,
                                                  const KeyCallbacks& callbacks, std::string_view workspace_id);
// Key, first store, ownership checks, second store.
Result<std::pair<WorkspaceStore, WorkspaceStore>> open_workspace_stores(const KeyCallbacks& callbacks,
                                                                        const WorkspaceEntry& entry);

// One background maintenance pass; it must only try the store's lock.
using UpkeepPass = std::function<void(WorkspaceStoreLock& store, const std::filesystem::path& data_folder,
                                      const std::optional<HistoryRetentionPolicy>& retention)>;

// Starts the "workspace-upkeep" thread: a pass at once, then one per
// interval while the weak reference still reaches the store.
std::thread start_workspace_upkeep(std::weak_ptr<WorkspaceStoreLock> store,
                                   std::optional<HistoryRetentionPolicy> retention, std::filesystem::path data_folder,
                                   UpkeepPass pass, std::chrono::milliseconds interval = kUpkeepInterval);

}  // namespace korvell::storage
