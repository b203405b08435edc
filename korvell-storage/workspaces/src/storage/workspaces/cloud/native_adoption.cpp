#include "storage/workspaces/cloud/native_adoption.hpp"

#include <chrono>

#include "model/attribution/attribution.hpp"
#include "model/attribution/clock.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/workspaces/cloud/adopted_store.hpp"
#include "storage/workspaces/cloud/installation_record.hpp"
#include "storage/workspaces/lifecycle/database_lifecycle.hpp"
#include "storage/workspaces/registry/validation.hpp"

namespace korvell::storage {

Result<AdoptedWorkspace> adopt_native_cloud_workspace(const std::filesystem::path& data_folder,
                                                      std::uint64_t key_context, const KeyReadCallback& read_key,
                                                      const NativeCloudScope& scope) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  auto bytes = read_registry_bytes(data_folder);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return storage_failed();
  auto file = decode_registry_file(**bytes);
  if (!file || file->version != 3 || file->workspaces.empty()) return storage_failed();
  if (auto r = resolve_registry_paths(data_folder, file->workspaces); !r) return std::unexpected(r.error());
  if (auto r = validate_workspace_registry(data_folder, file->workspaces); !r) return std::unexpected(r.error());

  const WorkspaceEntry* match = nullptr;
  for (const auto& e : file->workspaces) {
    if (e.owner_subject && *e.owner_subject == scope.subject && e.has_native_scope() &&
        same_native_scope(*e.cloud->native_scope, scope) && e.cloud->workspace_id == scope.workspace_id &&
        e.cloud->instance_id && *e.cloud->instance_id == scope.instance_id) {
      match = &e;
      break;
    }
  }
  if (match == nullptr) return fail(ModelError::AuthorizationRevoked{});
  const WorkspaceEntry entry = *match;
  auto claim = claim_registry_entry(data_folder, entry);
  if (!claim) return std::unexpected(claim.error());

  auto installation = read_installation_id(data_folder);
  if (!installation) return std::unexpected(installation.error());
  if (*installation != scope.installation) return fail(ModelError::AuthorizationRevoked{});
  if (!read_key) return storage_failed();
  auto key = read_key(key_context, workspace_key_slot(entry));
  if (!key) return std::unexpected(key.error());
  if (!key->has_value()) return storage_failed();
  auto primary = open_adopted_workspace_store(entry.path, **key, scope);
  if (!primary) return std::unexpected(primary.error());
  auto secondary = reopen_workspace_store_in_scope(*primary, scope);
  if (!secondary) return std::unexpected(secondary.error());
  if (auto r = verify_registry_claim(*claim); !r) return std::unexpected(r.error());
  prune_retired_copies(data_folder / kProjectsFolderName, *primary, model::now_system_time());
  return AdoptedWorkspace{entry, std::nullopt, std::move(*primary), std::move(*secondary), std::move(*claim), scope};
}

Result<CommitRecord> prepare_cloud_seed_commit(WorkspaceStore& store, std::string message,
                                               std::string_view operation_label, std::string_view operation_id) {
  auto tables = load_workspace_tables(store, store.workspace_id());
  if (!tables) return std::unexpected(tables.error());
  CommitScope scope;
  for (const auto& t : *tables) {
    if (scope.table_ids.size() == kMaxScopeTableIds) break;
    scope.table_ids.push_back(t.id);
  }
  scope.job_id = std::string(operation_id);
  CommitSummaryRecord summary;
  summary.note = std::string(operation_label);
  return prepare_change(store, ChangeSpec{std::move(message), CommitKind::SyncApplied, std::move(scope),
                                          std::move(summary), ChangeOrigin::User, RestorePoint::Skip});
}

Result<AuditEvent> cloud_seed_audit_event(const NativeCloudScope& scope, std::string request_id, AuditAction action,
                                          std::optional<std::string> commit_id) {
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  AuditEvent event;
  event.actor_id = model::new_attribution(scope.subject, model::AttributionChannel{}).actor;
  event.workspace_id = scope.workspace_id;
  event.capability = AuditCapability::Sync;
  event.action = action;
  event.object_ids = {scope.workspace_id};
  event.decision = AuditDecision::Approved;
  event.request_id = std::move(request_id);
  event.commit_id = std::move(commit_id);
  event.created_at_utc_ms = *now;
  event.redacted_metadata = "{}";
  return event;
}

}  // namespace korvell::storage
