#include "storage/workspaces/cloud/cloud_binding_checks.hpp"

#include <sys/stat.h>

#include "model/number_text.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/workspaces/cloud/adopted_store.hpp"
#include "storage/workspaces/cloud/installation_record.hpp"
#include "storage/workspaces/cloud/sync_status.hpp"
#include "storage/workspaces/lifecycle/workspace_relocation.hpp"

namespace korvell::storage {

namespace {

constexpr std::string_view kUnsyncedLocalEdits = "cloud moved on and this device has unsynced local edits";
constexpr std::string_view kCopyHasUnsentEdits = "the cloud copy on this device has unsent edits";

bool registry_present(const std::filesystem::path& data_folder) {
  struct stat st {};
  return ::stat((data_folder / kRegistryFileName).c_str(), &st) == 0;
}

Result<DatabaseKey> binding_key(const WorkspaceEntry& entry, std::uint64_t context, const KeyReadCallback& read_key,
                                const KeyTextReadCallback& read_key_text) {
  const std::string slot = workspace_key_slot(entry);
  if (is_local_database_name(entry.path)) {
    if (!read_key_text) return storage_failed();
    auto text = read_key_text(context, slot);
    if (!text) return std::unexpected(text.error());
    if (!text->has_value()) return storage_failed();
    WipedString held(std::move(**text));
    return decode_hex32(held.text());
  }
  if (!read_key) return storage_failed();
  auto key = read_key(context, slot);
  if (!key) return std::unexpected(key.error());
  if (!key->has_value()) return storage_failed();
  return **key;
}

}  // namespace

Result<BindingReadiness> prepare_cloud_binding(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                               std::uint64_t key_context, const KeyReadCallback& read_key,
                                               const KeyTextReadCallback& read_key_text,
                                               std::string_view workspace_id_view, const NativeCloudScope& scope) {
  // The registry may be replaced below; keep the id apart from it.
  const std::string workspace_id(workspace_id_view);
  const WorkspaceEntry* found = find_workspace_entry(registry.workspaces, workspace_id);
  if (found == nullptr) return invalid_value("workspace not registered");
  const WorkspaceEntry entry = *found;
  if (is_local_database_name(entry.path)) {
    auto pointed = entry_with_project_path(registry, data_folder, workspace_id);
    if (!pointed) return std::unexpected(pointed.error());
    registry = std::move(pointed->first);
  }
  auto bound = check_move_to_cloud(registry.workspaces, data_folder, workspace_id, scope);
  if (!bound) return std::unexpected(bound.error());
  if (*bound) return BindingReadiness{BindingReadiness::AlreadyBound{}};
  auto installation = read_installation_id(data_folder);
  if (!installation) return std::unexpected(installation.error());
  if (*installation != scope.installation) return fail(ModelError::AuthorizationRevoked{});
  if (auto r = restrict_database_permissions(entry.path); !r) return std::unexpected(r.error());
  auto key = binding_key(entry, key_context, read_key, read_key_text);
  if (!key) return std::unexpected(key.error());
  auto store = open_workspace_database(entry.path, *key);
  if (!store) return std::unexpected(store.error());
  if (store->workspace_id() != scope.workspace_id) return invalid_value("cloud workspace");
  auto recorded = active_native_cloud_scope(*store);
  if (!recorded) return std::unexpected(recorded.error());
  if (recorded->has_value()) {
    if (**recorded != scope) return fail(ModelError::AuthorizationRevoked{});
    return BindingReadiness{BindingReadiness::DatabaseBound{std::move(*store)}};
  }
  auto mode = workspace_data_mode(*store);
  if (!mode) return std::unexpected(mode.error());
  if (mode->has_value() && (*mode)->workspace_id != store->workspace_id()) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  return BindingReadiness{BindingReadiness::Ready{std::move(*store)}};
}

Result<RegistryBindingState> registry_binding_state(const std::filesystem::path& data_folder,
                                                    const NativeCloudScope& scope) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  if (!registry_present(data_folder)) return RegistryBindingState::NotBound;
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  bool without_scope = false;
  for (const auto& e : registry->workspaces) {
    if (!e.owner_subject || *e.owner_subject != scope.subject || !e.cloud) continue;
    if (e.cloud->native_scope && *e.cloud->native_scope == scope) return RegistryBindingState::BoundHere;
    if (!e.cloud->native_scope && e.cloud->workspace_id == scope.workspace_id) without_scope = true;
  }
  return without_scope ? RegistryBindingState::BoundWithoutScope : RegistryBindingState::NotBound;
}

Result<bool> cloud_copies_clean(const std::filesystem::path& data_folder, std::uint64_t key_context,
                                const KeyReadCallback& read_key, const NativeCloudScope& scope) {
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  std::vector<NativeCloudScope> copies;
  for (const auto& e : registry->workspaces) {
    if (entry_matches_native_workspace(e, scope.subject, scope.workspace_id)) copies.push_back(*e.cloud->native_scope);
  }
  if (copies.empty()) return fail(ModelError::AuthorizationRevoked{});
  for (const auto& copy : copies) {
    auto adopted = adopt_native_cloud_workspace(data_folder, key_context, read_key, copy);
    if (!adopted) return std::unexpected(adopted.error());
    auto status = sync_status_snapshot(adopted->primary, copy.workspace_id);
    if (!status) return std::unexpected(status.error());
    if (status->unacknowledged_operations > 0) return false;
  }
  return true;
}

Result<std::string> check_local_head_synced(WorkspaceStore& store) {
  const std::string workspace = store.workspace_id();
  auto cursor = read_pull_cursor(store, workspace);
  if (!cursor) return std::unexpected(cursor.error());
  if (!cursor->has_value()) return invalid_value(std::string(kUnsyncedLocalEdits));
  auto head = project_head_commit(store, workspace);
  if (!head) return std::unexpected(head.error());
  if (!head->has_value()) return **cursor;
  {
    auto kind = store.connection().prepare("SELECT kind_json FROM commits WHERE id = ?1");
    if (!kind) return std::unexpected(kind.error());
    if (!kind->bind(1, std::string_view(**head))) return storage_failed();
    auto row = kind->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      auto decoded = decode_commit_kind(kind->column_text(0));
      if (!decoded) return std::unexpected(decoded.error());
      if (*decoded == CommitKind::SyncApplied) return **cursor;
    }
  }
  auto journalled = store.connection().prepare("SELECT EXISTS(SELECT 1 FROM sync_outbox WHERE local_commit_id = ?1)");
  if (!journalled) return storage_failed();
  if (!journalled->bind(1, std::string_view(**head))) return storage_failed();
  auto row = journalled->step();
  if (!row || !*row) return storage_failed();
  if (journalled->column_int64(0) != 0) return **cursor;
  return invalid_value(std::string(kUnsyncedLocalEdits));
}

Result<std::uint64_t> release_copies_for_move(const std::filesystem::path& data_folder,
                                              const NativeKeyCallbacks& callbacks, const NativeCloudScope& scope) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  auto clean = cloud_copies_clean(data_folder, callbacks.context, callbacks.read, scope);
  if (!clean) return std::unexpected(clean.error());
  if (!*clean) return invalid_value(std::string(kCopyHasUnsentEdits));
  auto released = release_native_cloud_copies(data_folder, callbacks, scope.subject, scope.workspace_id);
  if (!released) return std::unexpected(released.error());
  if (released->blocked) return invalid_value(std::string(kCopyHasUnsentEdits));
  return released->count;
}

Result<bool> accept_moved_origins(const std::filesystem::path& data_folder, std::uint64_t key_context,
                                  const KeyReadCallback& read_key, const NativeCloudScope& scope,
                                  std::string_view development_origin) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  if (!registry_present(data_folder)) return false;
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  for (const auto& e : registry->workspaces) {
    if (!e.has_native_scope() || !e.owner_subject || *e.owner_subject != scope.subject) continue;
    const NativeCloudScope& current = *e.cloud->native_scope;
    if (current == scope || !scope_differs_only_in_origins(current, scope)) continue;
    const bool claim_ok = current.claim_origin == scope.claim_origin || current.claim_origin == development_origin;
    const bool sync_ok = current.sync_origin == scope.sync_origin || current.sync_origin == development_origin;
    if (!claim_ok || !sync_ok) continue;
    auto claim = claim_registry_entry(data_folder, e);
    if (!claim) return std::unexpected(claim.error());
    if (!read_key) return storage_failed();
    auto key = read_key(key_context, workspace_key_slot(e));
    if (!key) return std::unexpected(key.error());
    if (!key->has_value()) return storage_failed();
    if (auto r = move_store_to_new_origins(e.path, **key, current, scope); !r) return std::unexpected(r.error());
    if (auto r = update_claimed_scope_origins(std::move(*claim), scope); !r) return std::unexpected(r.error());
    return true;
  }
  return false;
}

Result<std::optional<std::int64_t>> read_claimed_at(WorkspaceStore& store) {
  auto text =
      query_optional_string(store.connection(), "SELECT value FROM storage_metadata WHERE key = ?1", kClaimedAtKey);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<std::int64_t>();
  auto value = model::parse_decimal_i64(**text);
  if (!value) return storage_failed();
  return std::optional<std::int64_t>(*value);
}

}  // namespace korvell::storage
