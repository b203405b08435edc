// What the cloud flows ask before they bind a workspace of this device to a
// cloud workspace or replace the device's copy: whether the registry binds
// the scope already, whether a local workspace and its database are ready
// to be bound, whether any copy still holds unsent operations, whether the
// copy's head commit is either from the cloud or waiting in the outbox; and
// accepting a scope whose claim and sync origins moved.
//
// "native_cloud_claimed_at_ms_v1" (storage_metadata): the claim time in
// milliseconds since the Unix epoch, as decimal text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "storage/database/workspace_store.hpp"
#include "storage/workspaces/cloud/native_adoption.hpp"
#include "storage/workspaces/lifecycle/native_forgetting.hpp"

namespace korvell::storage {

inline constexpr std::string_view kClaimedAtKey = "native_cloud_claimed_at_ms_v1";

using KeyTextReadCallback = std::function<Result<std::optional<std::string>>(std::uint64_t, std::string_view slot)>;

struct BindingReadiness {
  struct AlreadyBound {};
  // The database records this scope already.
  struct DatabaseBound {
    WorkspaceStore store;
  };
  struct Ready {
    WorkspaceStore store;
  };
  std::variant<AlreadyBound, DatabaseBound, Ready> state;
};

enum class RegistryBindingState { NotBound, BoundHere, BoundWithoutScope };

// The registry may be changed in memory (the first local database seen at
// its own file); nothing is written.
Result<BindingReadiness> prepare_cloud_binding(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                               std::uint64_t key_context, const KeyReadCallback& read_key,
                                               const KeyTextReadCallback& read_key_text, std::string_view workspace_id,
                                               const NativeCloudScope& scope);
Result<RegistryBindingState> registry_binding_state(const std::filesystem::path& data_folder,
                                                    const NativeCloudScope& scope);
// AuthorizationRevoked when no copy of the cloud workspace is bound here.
Result<bool> cloud_copies_clean(const std::filesystem::path& data_folder, std::uint64_t key_context,
                                const KeyReadCallback& read_key, const NativeCloudScope& scope);
// The last pulled cloud operation id.
Result<std::string> check_local_head_synced(WorkspaceStore& store);
Result<std::uint64_t> release_copies_for_move(const std::filesystem::path& data_folder,
                                              const NativeKeyCallbacks& callbacks, const NativeCloudScope& scope);
// `development_origin` is the cloud service's built-in development origin (a setting).
Result<bool> accept_moved_origins(const std::filesystem::path& data_folder, std::uint64_t key_context,
                                  const KeyReadCallback& read_key, const NativeCloudScope& scope,
                                  std::string_view development_origin);
Result<std::optional<std::int64_t>> read_claimed_at(WorkspaceStore& store);

}  // namespace korvell::storage
