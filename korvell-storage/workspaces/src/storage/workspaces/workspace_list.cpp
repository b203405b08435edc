#include "storage/workspaces/workspace_list.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "storage/database/usage_events.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/workspaces/registry/validation.hpp"

namespace korvell::storage {

namespace {

bool registry_exists(const std::filesystem::path& data_folder) {
  struct stat st {};
  return ::stat((data_folder / kRegistryFileName).c_str(), &st) == 0;
}

bool database_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool visible_to(const WorkspaceEntry& e, const std::optional<std::string>& subject) {
  return !e.owner_subject || (subject && *e.owner_subject == *subject);
}

}  // namespace

bool workspace_order(const WorkspaceEntry& a, const WorkspaceEntry& b) {
  if (a.is_active != b.is_active) return a.is_active;
  if (a.last_opened_at_utc_ms.has_value() != b.last_opened_at_utc_ms.has_value()) {
    return a.last_opened_at_utc_ms.has_value();
  }
  if (a.last_opened_at_utc_ms && *a.last_opened_at_utc_ms != *b.last_opened_at_utc_ms) {
    return *a.last_opened_at_utc_ms > *b.last_opened_at_utc_ms;
  }
  return a.id < b.id;
}

Result<std::vector<WorkspaceEntry>> list_registered_workspaces(const std::filesystem::path& data_folder) {
  if (!registry_exists(data_folder)) return storage_failed();
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  auto entries = registry->workspaces;
  std::sort(entries.begin(), entries.end(), workspace_order);
  return entries;
}

Result<std::vector<WorkspaceEntry>> list_account_workspaces(const std::filesystem::path& data_folder,
                                                            const std::optional<std::string>& subject) {
  auto all = list_registered_workspaces(data_folder);
  if (!all) return all;
  std::vector<WorkspaceEntry> kept;
  for (auto& e : *all) {
    bool binding_ok = !e.cloud || (!e.cloud->native_scope && database_exists(e.path));
    if (binding_ok && visible_to(e, subject)) kept.push_back(std::move(e));
  }
  return kept;
}

Result<std::vector<std::string>> cloud_copy_ids(const std::filesystem::path& data_folder,
                                                const std::optional<std::string>& subject,
                                                std::span<const std::string> skip_cloud_ids) {
  if (!registry_exists(data_folder)) return std::vector<std::string>();
  auto entries = list_account_workspaces(data_folder, subject);
  if (!entries) return std::unexpected(entries.error());
  std::vector<std::string> ids;
  for (const auto& e : *entries) {
    if (e.owner_subject && (!subject || *e.owner_subject != *subject)) continue;
    if (!e.cloud) continue;
    if (std::find(skip_cloud_ids.begin(), skip_cloud_ids.end(), e.cloud->workspace_id) != skip_cloud_ids.end()) {
      continue;
    }
    ids.push_back(e.id);
  }
  return ids;
}

Result<std::optional<std::string>> find_cloud_copy(const std::filesystem::path& data_folder,
                                                   std::string_view cloud_workspace_id) {
  if (!registry_exists(data_folder)) return std::optional<std::string>();
  auto entries = list_registered_workspaces(data_folder);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& e : *entries) {
    if (e.cloud && !e.cloud->native_scope && database_exists(e.path) && e.cloud->workspace_id == cloud_workspace_id) {
      return std::optional<std::string>(e.id);
    }
  }
  return std::optional<std::string>();
}

bool is_listed_local_workspace(const WorkspaceEntry& entry, const std::optional<std::string>& subject) {
  if (entry.cloud || !visible_to(entry, subject)) return false;
  struct stat st {};
  return ::stat(entry.path.c_str(), &st) == 0 && st.st_size > 0;
}

Result<WorkspaceEntry> create_local_workspace(const std::filesystem::path& data_folder, std::string_view name,
                                              const std::optional<std::string>& subject) {
  if (!registry_exists(data_folder)) return storage_failed();
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  if (subject && !is_account_subject(*subject)) return invalid_value("invalid workspace account subject");
  auto entry = register_workspace(*registry, data_folder, name, subject, std::nullopt);
  if (!entry) return entry;
  track_usage_event(UsageEvent{"workspace_created", {{"kind", "local"}}});
  return entry;
}

Result<WorkspaceSummary> summarize_workspace(const KeyCallbacks& callbacks, const WorkspaceEntry& entry) {
  auto key = load_or_create_workspace_key(callbacks, entry.path, entry.id);
  if (!key) return std::unexpected(key.error());
  auto store = open_workspace_database(entry.path, *key);
  if (!store) return std::unexpected(store.error());
  auto tables = load_workspace_tables(*store, store->workspace_id());
  if (!tables) return std::unexpected(tables.error());
  WorkspaceSummary summary{entry.id, entry.name, store->workspace_id(), tables->size(), 0};
  for (const auto& table : *tables) {
    auto count = table_record_count(*store, table.id);
    if (!count) return std::unexpected(count.error());
    summary.record_count += *count;
  }
  return summary;
}

}  // namespace korvell::storage
