// Adopting the copy of a native cloud workspace that this device already
// holds: the scope the cloud session presents must match one registry entry
// of its account exactly and this device's installation id; the entry is
// claimed (the registry lock stays held) and its database opened twice under
// the strict checks of the scope. Adoption creates nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database/keys/database_key.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/workspaces/cloud/registry_cloud_bindings.hpp"
#include "storage/workspaces/open_workspace.hpp"

namespace korvell::storage {

// The key of a secret-store slot; nullopt when the slot is empty.
using KeyReadCallback = std::function<Result<std::optional<DatabaseKey>>(std::uint64_t, std::string_view slot)>;

struct AdoptedWorkspace {
  WorkspaceEntry entry;
  std::optional<HistoryRetentionPolicy> snapshot_retention;  // always absent
  WorkspaceStore primary;
  WorkspaceStore secondary;
  RegistryEntryClaim claim;
  NativeCloudScope scope;
};

Result<AdoptedWorkspace> adopt_native_cloud_workspace(const std::filesystem::path& data_folder,
                                                      std::uint64_t key_context, const KeyReadCallback& read_key,
                                                      const NativeCloudScope& scope);

// The commit that records a move to the cloud, scoped to the 64 oldest
// tables; the caller writes it.
Result<CommitRecord> prepare_cloud_seed_commit(WorkspaceStore& store, std::string message,
                                               std::string_view operation_label, std::string_view operation_id);

// One audit event of a move to the cloud (the move records one with
// CloudSeedRequested and one with CloudSeedCompleted): capability Sync,
// decision Approved, the scope's workspace as its one object, metadata "{}",
// the actor of an attribution of the scope's subject (the default actor when
// the subject is not a usable actor id), stamped now. The caller stores it.
Result<AuditEvent> cloud_seed_audit_event(const NativeCloudScope& scope, std::string request_id, AuditAction action,
                                          std::optional<std::string> commit_id);

inline constexpr std::string_view kCloudSeedCommitMessage = "Moved this workspace to the cloud";
inline constexpr std::string_view kCloudSeedOperationLabel = "cloud_activate";

}  // namespace korvell::storage
