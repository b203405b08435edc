#include "storage/workspaces/lifecycle/native_forgetting.hpp"

#include <sys/stat.h>

#include "storage/agents/agent_chat_records.hpp"
#include "storage/agents/agent_host_services.hpp"
#include "storage/history/sync/workspace_rows.hpp"
#include "storage/workspaces/cloud/registry_cloud_bindings.hpp"
#include "storage/workspaces/cloud/sync_status.hpp"
#include "storage/workspaces/registry/validation.hpp"

namespace korvell::storage {

namespace {

bool registry_present(const std::filesystem::path& data_folder) {
  struct stat st {};
  return ::stat((data_folder / kRegistryFileName).c_str(), &st) == 0;
}

}  // namespace

std::vector<NativeCloudScope> native_scopes_of_account(const std::vector<WorkspaceEntry>& entries,
                                                       std::string_view subject, std::string_view native_workspace_id) {
  std::vector<NativeCloudScope> out;
  for (const auto& e : entries) {
    if (!e.owner_subject || *e.owner_subject != subject || !e.has_native_scope()) continue;
    const auto& scope = *e.cloud->native_scope;
    if (scope.subject == subject && scope.workspace_id == native_workspace_id) out.push_back(scope);
  }
  return out;
}

Result<std::uint64_t> forget_native_workspace_entries(const std::filesystem::path& data_folder, std::uint64_t context,
                                                      const KeyDeleteCallback& remove_key, std::string_view subject,
                                                      std::string_view native_workspace_id,
                                                      const ForgetInterrupt& interrupt) {
  if (!registry_present(data_folder)) return 0;
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  if (!is_account_subject(subject)) return invalid_value("invalid workspace account subject");
  if (!is_cloud_identifier(native_workspace_id)) return invalid_value("native workspace");
  std::vector<WorkspaceEntry> removed;
  std::vector<WorkspaceEntry> kept;
  for (const auto& e : registry->workspaces) {
    (entry_matches_native_workspace(e, subject, native_workspace_id) ? removed : kept).push_back(e);
  }
  if (removed.empty()) return 0;
  if (kept.empty()) {
    auto first = default_workspace_entry(data_folder);
    if (!first) return std::unexpected(first.error());
    kept.push_back(std::move(*first));
  }
  normalise_active_workspace(kept);
  WorkspaceRegistry updated = *registry;
  updated.workspaces = std::move(kept);
  if (auto r = save_workspace_registry(updated, data_folder); !r) return std::unexpected(r.error());
  if (interrupt && interrupt(ForgetStep::RegistrySaved)) return storage_failed();
  for (const auto& e : removed) {
    if (auto r = remove_database_files(e.path); !r) return std::unexpected(r.error());
  }
  if (interrupt && interrupt(ForgetStep::FilesRemoved)) return storage_failed();
  for (const auto& e : removed) {
    if (!remove_key) return storage_failed();
    if (auto r = remove_key(context, workspace_key_slot(e)); !r) return std::unexpected(r.error());
  }
  return removed.size();
}

Result<std::uint64_t> forget_native_cloud_workspace(const std::filesystem::path& data_folder, std::uint64_t context,
                                                    const KeyReadCallback& read_key,
                                                    const KeyDeleteCallback& remove_key, std::string_view subject,
                                                    std::string_view native_workspace_id) {
  if (!registry_present(data_folder)) return 0;
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  std::vector<std::string> sessions;
  for (const auto& e : registry->workspaces) {
    if (!entry_matches_native_workspace(e, subject, native_workspace_id)) continue;
    auto adopted = adopt_native_cloud_workspace(data_folder, context, read_key, *e.cloud->native_scope);
    if (!adopted) continue;
    auto ids = agent_provider_session_ids(adopted->primary);
    if (ids) sessions.insert(sessions.end(), ids->begin(), ids->end());
  }
  auto removed = forget_native_workspace_entries(data_folder, context, remove_key, subject, native_workspace_id);
  if (!removed) return removed;
  agent_workspace_folder(data_folder, native_workspace_id, sessions);
  return removed;
}

Result<ReleaseOutcome> release_native_cloud_copies(const std::filesystem::path& data_folder,
                                                   const NativeKeyCallbacks& callbacks, std::string_view subject,
                                                   std::string_view native_workspace_id) {
  if (!registry_present(data_folder)) return ReleaseOutcome{};
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  std::uint64_t unsent = 0;
  std::vector<std::string> sessions;
  for (const auto& scope : native_scopes_of_account(registry->workspaces, subject, native_workspace_id)) {
    auto adopted = adopt_native_cloud_workspace(data_folder, callbacks.context, callbacks.read, scope);
    if (!adopted) return std::unexpected(adopted.error());
    auto status = sync_status_snapshot(adopted->primary, scope.workspace_id);
    if (!status) return std::unexpected(status.error());
    unsent += status->unacknowledged_operations;
    auto ids = agent_provider_session_ids(adopted->primary);
    if (!ids) return std::unexpected(ids.error());
    sessions.insert(sessions.end(), ids->begin(), ids->end());
  }
  if (unsent > 0) return ReleaseOutcome{true, unsent};
  auto removed =
      forget_native_workspace_entries(data_folder, callbacks.context, callbacks.remove, subject, native_workspace_id);
  if (!removed) return std::unexpected(removed.error());
  if (*removed > 0) agent_workspace_folder(data_folder, native_workspace_id, sessions);
  return ReleaseOutcome{false, *removed};
}

}  // namespace korvell::storage
