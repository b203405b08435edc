#include "storage/workspaces/open_workspace.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include "model/attribution/clock.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/usage_events.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/workspaces/error_kind_label.hpp"
#include "storage/workspaces/lifecycle/database_lifecycle.hpp"

namespace korvell::storage {

namespace {

void report(const ModelError& error) {
  if (auto label = error_kind_label(error)) capture_handled_error(*label);
}

}  // namespace

Result<std::pair<WorkspaceStore, WorkspaceStore>> open_workspace_stores(const KeyCallbacks& callbacks,
                                                                        const WorkspaceEntry& entry) {
  auto key = load_or_create_workspace_key(callbacks, entry.path, entry.id);
  if (!key) {
    report(key.error());
    return std::unexpected(key.error());
  }
  DatabaseKey first_key = *key;  // the opener wipes what it is given
  auto primary = open_workspace_database(entry.path, first_key);
  if (!primary) {
    report(primary.error());
    return std::unexpected(primary.error());
  }
  auto scope = active_native_cloud_scope(*primary);
  if (!scope) return std::unexpected(scope.error());
  if (scope->has_value()) return fail(ModelError::AuthorizationRevoked{});
  auto mode = workspace_data_mode(*primary);
  if (!mode) return std::unexpected(mode.error());
  if (mode->has_value() && (*mode)->workspace_id != primary->workspace_id()) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  auto secondary = open_workspace_database(entry.path, *key);
  if (!secondary) return std::unexpected(secondary.error());
  return std::pair<WorkspaceStore, WorkspaceStore>(std::move(*primary), std::move(*secondary));
}

Result<OpenedWorkspace> open_registered_workspace(const std::filesystem::path& data_folder,
                                                  const KeyCallbacks& callbacks, std::string_view workspace_id) {
  struct stat st {};
  if (::stat((data_folder / kRegistryFileName).c_str(), &st) != 0) return storage_failed();
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  const WorkspaceEntry* found = find_workspace_entry(registry->workspaces, workspace_id);
  if (found == nullptr) return invalid_value("unknown workspace");
  const bool cloud_bound = found->cloud.has_value();
  auto stores = open_workspace_stores(callbacks, *found);
  if (!stores) return std::unexpected(stores.error());

  auto mode = workspace_data_mode(stores->first);
  if (!mode) return std::unexpected(mode.error());
  if (mode->has_value() && (*mode)->mode != DataMode::LocalOnly) {
    if (auto r = set_workspace_data_mode(stores->first, (*mode)->workspace_id, DataMode::LocalOnly); !r) {
      return std::unexpected(r.error());
    }
  }
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  if (find_workspace_entry(registry->workspaces, workspace_id) == nullptr) return invalid_value("unknown workspace");
  for (auto& e : registry->workspaces) {
    e.is_active = e.id == workspace_id;
    if (e.is_active) e.last_opened_at_utc_ms = *now;
  }
  if (auto r = save_workspace_registry(*registry, data_folder); !r) return std::unexpected(r.error());
  const WorkspaceEntry* written = find_workspace_entry(registry->workspaces, workspace_id);
  if (written == nullptr) return storage_failed();
  prune_retired_copies(data_folder / kProjectsFolderName, stores->first, model::now_system_time());
  track_usage_event(UsageEvent{"workspace_opened", {{"kind", "local"}}});
  return OpenedWorkspace{*written, cloud_bound ? std::nullopt : std::optional(kLocalRetentionPolicy),
                         std::move(stores->first), std::move(stores->second)};
}

std::thread start_workspace_upkeep(std::weak_ptr<WorkspaceStoreLock> store,
                                   std::optional<HistoryRetentionPolicy> retention, std::filesystem::path data_folder,
                                   UpkeepPass pass, std::chrono::milliseconds interval) {
  return std::thread(
      [store = std::move(store), retention, data_folder = std::move(data_folder), pass = std::move(pass), interval] {
#ifdef __APPLE__
        pthread_setname_np("workspace-upkeep");
#else
        pthread_setname_np(pthread_self(), "workspace-upkeep");
#endif
        while (true) {
          {
            auto strong = store.lock();
            if (!strong) return;
            if (pass) pass(*strong, data_folder, retention);
          }
          std::this_thread::sleep_for(interval);
        }
      });
}

}  // namespace korvell::storage
