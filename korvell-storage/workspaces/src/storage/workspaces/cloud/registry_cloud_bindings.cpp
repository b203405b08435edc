#include "storage/workspaces/cloud/registry_cloud_bindings.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/unicode/ascii_case.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/history/sync/workspace_rows.hpp"
#include "storage/workspaces/registry/validation.hpp"

namespace korvell::storage {

namespace {

using platform::unicode::ascii_iequal;

// The registry under the claim's lock, re-read and resolved, carrying the claim's digest.
Result<WorkspaceRegistry> reread_claimed_registry(const RegistryEntryClaim& claim) {
  auto bytes = read_registry_bytes(claim.lock.data_folder);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return storage_failed();
  auto file = decode_registry_file(**bytes);
  if (!file) return storage_failed();
  auto absolute = resolve_registry_paths(claim.lock.data_folder, file->workspaces);
  if (!absolute) return std::unexpected(absolute.error());
  return WorkspaceRegistry{std::move(file->workspaces), claim.digest, *absolute};
}

}  // namespace

std::filesystem::path canonical_database_path(const std::filesystem::path& data_folder, std::string_view workspace_id) {
  return data_folder / kProjectsFolderName / (std::string(workspace_id) + ".sqlite3");
}

bool scope_differs_only_in_origins(const NativeCloudScope& old_scope, const NativeCloudScope& new_scope) {
  NativeCloudScope moved = old_scope;
  moved.claim_origin = new_scope.claim_origin;
  moved.sync_origin = new_scope.sync_origin;
  return moved == new_scope;
}

Result<bool> check_move_to_cloud(const std::vector<WorkspaceEntry>& entries, const std::filesystem::path& data_folder,
                                 std::string_view workspace_id, const NativeCloudScope& scope) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  const WorkspaceEntry* x = find_workspace_entry(entries, workspace_id);
  if (x == nullptr) return invalid_value("workspace not registered");
  if (x->cloud) {
    const CloudBinding& b = *x->cloud;
    if (b.native_scope) {
      if (*b.native_scope == scope) return true;
      return invalid_value("workspace already cloud bound");
    }
    bool same = b.workspace_id == scope.workspace_id && (!b.instance_id || *b.instance_id == scope.instance_id) &&
                x->owner_subject && *x->owner_subject == scope.subject;
    if (!same) return invalid_value("workspace already cloud bound");
  } else if (x->owner_subject && *x->owner_subject != scope.subject) {
    return invalid_value("workspace cannot move to the cloud");
  }
  if (x->path != canonical_database_path(data_folder, workspace_id)) {
    return invalid_value("workspace cannot move to the cloud");
  }
  for (const auto& y : entries) {
    if (y.id == workspace_id) continue;
    const bool owned = y.owner_subject && *y.owner_subject == scope.subject;
    if ((y.has_native_scope() && *y.cloud->native_scope == scope) ||
        (y.cloud && owned && y.cloud->workspace_id == scope.workspace_id) || (owned && ascii_iequal(y.name, x->name))) {
      return invalid_value("cloud workspace already bound");
    }
  }
  return false;
}

Result<WorkspaceEntry> bind_entry_to_native_scope(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                                  std::string_view workspace_id, const NativeCloudScope& scope) {
  auto bound = check_move_to_cloud(registry.workspaces, data_folder, workspace_id, scope);
  if (!bound) return std::unexpected(bound.error());
  WorkspaceRegistry copy = registry;
  WorkspaceEntry* entry = nullptr;
  for (auto& e : copy.workspaces) {
    if (e.id == workspace_id) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) return invalid_value("workspace not registered");
  if (*bound) return *entry;
  entry->kind = WorkspaceKind::Cloud;
  entry->is_active = false;
  entry->owner_subject = scope.subject;
  entry->cloud = CloudBinding{scope.workspace_id, scope.instance_id, scope};
  WorkspaceEntry result = *entry;
  if (auto r = save_workspace_registry(copy, data_folder); !r) return std::unexpected(r.error());
  registry = std::move(copy);
  return result;
}

Result<WorkspaceEntry> add_native_cloud_entry(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                              std::string_view name, const NativeCloudScope& scope) {
  if (auto r = validate_native_cloud_scope(scope); !r) return std::unexpected(r.error());
  for (const auto& y : registry.workspaces) {
    if (!y.cloud) continue;
    const bool same_scope = y.cloud->native_scope && *y.cloud->native_scope == scope;
    const bool same_plain = !y.cloud->native_scope && y.owner_subject && *y.owner_subject == scope.subject &&
                            y.cloud->workspace_id == scope.workspace_id;
    if (same_scope || same_plain) return invalid_value("cloud workspace already bound");
  }
  return register_workspace(registry, data_folder, name, scope.subject,
                            CloudBinding{scope.workspace_id, scope.instance_id, scope});
}

Result<RegistryEntryClaim> claim_registry_entry(const std::filesystem::path& data_folder,
                                                const WorkspaceEntry& expected) {
  if (expected.kind != WorkspaceKind::Cloud || expected.is_active || !expected.has_native_scope()) {
    return storage_failed();
  }
  auto lock = lock_workspace_registry(data_folder);
  if (!lock) return std::unexpected(lock.error());
  auto bytes = read_registry_bytes(data_folder);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return storage_failed();
  RegistryEntryClaim claim{expected, std::move(*lock), registry_digest(**bytes)};
  if (auto r = verify_registry_claim(claim); !r) return std::unexpected(r.error());
  return claim;
}

Result<void> verify_registry_claim(const RegistryEntryClaim& claim) {
  if (auto r = verify_registry_lock(claim.lock); !r) return r;
  const auto& folder = claim.lock.data_folder;
  auto bytes = read_registry_bytes(folder);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return storage_failed();
  if (registry_digest(**bytes) != claim.digest) return storage_failed();
  auto file = decode_registry_file(**bytes);
  if (!file) return storage_failed();
  if (auto r = resolve_registry_paths(folder, file->workspaces); !r) return std::unexpected(r.error());
  if (auto r = validate_workspace_registry(folder, file->workspaces); !r) return r;
  if (file->version != 3) return storage_failed();
  const WorkspaceEntry* found = find_workspace_entry(file->workspaces, claim.entry.id);
  if (found == nullptr || !(*found == claim.entry)) return storage_failed();
  return {};
}

Result<void> update_claimed_scope_origins(RegistryEntryClaim claim, const NativeCloudScope& scope) {
  if (auto r = verify_registry_claim(claim); !r) return r;
  if (auto r = validate_native_cloud_scope(scope); !r) return r;
  if (!claim.entry.has_native_scope()) return storage_failed();
  if (!scope_differs_only_in_origins(*claim.entry.cloud->native_scope, scope)) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  auto registry = reread_claimed_registry(claim);
  if (!registry) return std::unexpected(registry.error());
  bool found = false;
  for (auto& e : registry->workspaces) {
    if (e.id != claim.entry.id) continue;
    if (e.cloud) e.cloud->native_scope = scope;
    found = true;
    break;
  }
  if (!found) return storage_failed();
  return write_workspace_registry_locked(*registry, claim.lock.data_folder, claim.lock);
}

Result<void> remove_claimed_entry(RegistryEntryClaim claim, WorkspaceStore& store) {
  if (auto r = verify_registry_claim(claim); !r) return r;
  if (!claim.entry.has_native_scope()) return storage_failed();
  const NativeCloudScope scope = *claim.entry.cloud->native_scope;
  if (auto r = verify_database_file(store); !r) return r;
  std::error_code ec;
  auto canonical = std::filesystem::canonical(claim.entry.path, ec);
  if (ec) return storage_failed();
  if (store.path() != canonical || store.workspace_id() != scope.workspace_id) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  auto instance = workspace_instance_id(store);
  if (!instance) return std::unexpected(instance.error());
  if (!instance->has_value() || **instance != scope.instance_id) return fail(ModelError::AuthorizationRevoked{});
  auto mode = workspace_data_mode(store);
  if (!mode) return std::unexpected(mode.error());
  if (!mode->has_value() || (*mode)->workspace_id != scope.workspace_id || (*mode)->mode != DataMode::LocalOnly) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  auto registry = reread_claimed_registry(claim);
  if (!registry) return std::unexpected(registry.error());
  std::erase_if(registry->workspaces, [&](const WorkspaceEntry& e) { return e.id == claim.entry.id; });
  if (registry->workspaces.empty()) return storage_failed();
  return write_workspace_registry_locked(*registry, claim.lock.data_folder, claim.lock);
}

Result<WorkspaceEntry> remove_local_workspace_entry(WorkspaceRegistry& registry,
                                                    const std::filesystem::path& data_folder,
                                                    std::string_view workspace_id) {
  const WorkspaceEntry* found = find_workspace_entry(registry.workspaces, workspace_id);
  if (found == nullptr) return invalid_value("unknown workspace");
  if (found->kind == WorkspaceKind::Cloud || found->owner_subject || found->cloud) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  // The last workspace of the device is never removed.
  if (registry.workspaces.size() < 2) return fail(ModelError::AuthorizationRevoked{});
  WorkspaceEntry removed = *found;
  WorkspaceRegistry copy = registry;
  std::erase_if(copy.workspaces, [&](const WorkspaceEntry& e) { return e.id == workspace_id; });
  normalise_active_workspace(copy.workspaces);
  if (auto r = save_workspace_registry(copy, data_folder); !r) return std::unexpected(r.error());
  registry = std::move(copy);
  return removed;
}

Result<std::pair<WorkspaceRegistry, std::size_t>> entry_with_project_path(const WorkspaceRegistry& registry,
                                                                          const std::filesystem::path& data_folder,
                                                                          std::string_view workspace_id) {
  const auto target = canonical_database_path(data_folder, workspace_id);
  std::size_t index = registry.workspaces.size();
  for (std::size_t i = 0; i < registry.workspaces.size(); ++i) {
    if (registry.workspaces[i].id == workspace_id) {
      index = i;
      break;
    }
  }
  if (index == registry.workspaces.size()) return invalid_value("workspace not registered");
  WorkspaceRegistry copy = registry;
  WorkspaceEntry& entry = copy.workspaces[index];
  if (entry.path == target) return std::pair{std::move(copy), index};
  if (entry.path.filename() == kFirstLocalDatabaseName) {
    entry.path = target;
    return std::pair{std::move(copy), index};
  }
  return invalid_value("workspace is not the adopted store");
}

bool entry_matches_native_workspace(const WorkspaceEntry& entry, std::string_view subject,
                                    std::string_view cloud_workspace_id) {
  return entry.kind == WorkspaceKind::Cloud && entry.owner_subject && *entry.owner_subject == subject && entry.cloud &&
         entry.cloud->workspace_id == cloud_workspace_id && entry.cloud->native_scope &&
         entry.cloud->native_scope->subject == subject && entry.cloud->native_scope->workspace_id == cloud_workspace_id;
}

Result<void> remove_database_files(const std::filesystem::path& path) {
  for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
    auto file = path_with_suffix(path, suffix);
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return storage_failed();
  }
  return {};
}

}  // namespace korvell::storage
