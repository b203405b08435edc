#include "desktop_runtime/table/command_frame.hpp"

#include "storage/history/sync/workspace_rows.hpp"

namespace korvell::desktop_runtime {

namespace code = model::user_error_code;
namespace text = model::user_error_text;

UserError auth_revoked_error() { return model::user_error(code::kAuthRevoked, text::kAccessChanged); }
UserError auth_unauthorized_error() {
  return model::user_error(code::kAuthUnauthorized, text::kWorkspaceAccessUnavailable);
}
UserError auth_forbidden_error() { return model::user_error(code::kAuthForbidden, text::kRoleCannotChange); }
UserError store_unavailable_error() {
  return model::user_error(code::kInternalError, text::kWorkspaceStoreUnavailable);
}
UserError auth_unsigned_error() { return model::user_error(code::kAuthUnsigned, text::kSignInRequired); }
UserError internal_action_error() { return model::user_error(code::kInternalError, text::kActionFailed); }

bool role_grants(model::WorkspaceRole role, RoleCapability capability) {
  using R = model::WorkspaceRole;
  if (capability > 9) return false;
  switch (role) {
    case R::Owner:
      return true;
    case R::Admin:
      return capability != 3;
    case R::Editor:
      return capability <= 1;
    case R::Viewer:
    case R::Analyst:
      return capability == 0;
    case R::Agent:
    case R::Client:
      return false;
  }
  return false;
}

bool grant_allows(model::WorkspaceRole role, const RolePermissionGrant& grant, RoleCapability capability) {
  if (std::holds_alternative<RolePermissionGrant::FullAccess>(grant.grant)) return true;
  if (std::holds_alternative<RolePermissionGrant::ReadOnly>(grant.grant)) {
    return capability == 0 && role_grants(role, 0);
  }
  const auto& bundle = std::get<RolePermissionGrant::Bundle>(grant.grant);
  const bool owner = role == model::WorkspaceRole::Owner;
  switch (capability) {
    case 2:
      return owner || bundle.capability_2;
    case 4:
      return owner || bundle.capability_4;
    case 5:
      return owner || bundle.capability_5;
    case 6:
      return owner || bundle.capability_6;
    default:
      return role_grants(role, capability);
  }
}

std::optional<LocalMember> local_workspace_actor(storage::WorkspaceStore& store) {
  auto instance = storage::workspace_instance_id(store);
  if (!instance || instance->has_value()) return std::nullopt;
  auto mode = storage::workspace_data_mode(store);
  if (!mode) return std::nullopt;
  if (mode->has_value()) {
    const auto& binding = **mode;
    if (binding.workspace_id != store.workspace_id() || binding.mode != storage::DataMode::LocalOnly) {
      return std::nullopt;
    }
  }
  return LocalMember{"local_user", model::WorkspaceRole::Owner};
}

std::optional<AuthFence::ReadGuard> AuthFence::read() const {
  ReadGuard guard(mutex_, state_);
  if (poisoned_) return std::nullopt;
  return guard;
}

void AuthFence::sign_in(std::string identity) {
  write([&](FenceState& s) {
    s.identity = std::move(identity);
    ++s.sign_in_generation;
    ++s.access_generation;
  });
}

void AuthFence::sign_out() {
  write([](FenceState& s) {
    ++s.sign_in_generation;
    s.identity.reset();
    s.cloud_access.reset();
    s.bound_store.reset();
    ++s.access_generation;
  });
}

void AuthFence::replace_cloud_access(std::optional<CloudAccess> access) {
  write([&](FenceState& s) {
    s.cloud_access = std::move(access);
    ++s.access_generation;
  });
}

bool AuthFence::is_poisoned() const {
  std::shared_lock lock(mutex_);
  return poisoned_;
}

CommandResult<FenceSnapshot> read_auth_fence(const WorkspaceHandle& handle) {
  auto guard = handle.fence->read();
  if (!guard) return std::unexpected(auth_revoked_error());
  const auto& s = guard->state();
  return FenceSnapshot{s.identity, s.sign_in_generation, s.access_generation};
}

CommandResult<IdentitySnapshot> check_auth_fence(const AuthFence& fence) {
  auto guard = fence.read();
  if (!guard) return std::unexpected(auth_revoked_error());
  const auto& s = guard->state();
  return IdentitySnapshot{s.identity, fence.sign_in_token(), s.sign_in_generation};
}

CommandResult<std::pair<IdentitySnapshot, std::uint64_t>> confirm_signed_in_identity(const AuthFence& fence,
                                                                                     const IdentitySnapshot& snapshot) {
  auto guard = fence.read();
  if (!guard) return std::unexpected(auth_revoked_error());
  const auto& s = guard->state();
  if (!s.identity || !snapshot.identity) return std::unexpected(auth_unsigned_error());
  if (snapshot.sign_in_token != fence.sign_in_token() || s.sign_in_generation != snapshot.sign_in_generation ||
      s.identity != snapshot.identity) {
    return std::unexpected(auth_revoked_error());
  }
  return std::pair{IdentitySnapshot{s.identity, fence.sign_in_token(), s.sign_in_generation}, s.access_generation};
}

CommandResult<void> require_local_capability(RoleCapability capability, storage::WorkspaceStore& store,
                                             const AgentPolicyReader& policy) {
  auto member = local_workspace_actor(store);
  if (!member) return std::unexpected(auth_unauthorized_error());
  RolePermissionGrant grant{RolePermissionGrant::FullAccess{}};
  if (policy) {
    auto read = policy(store, member->role);
    if (!read) return std::unexpected(auth_forbidden_error());
    grant = std::move(*read);
  }
  if (!grant_allows(member->role, grant, capability)) return std::unexpected(auth_forbidden_error());
  return {};
}

CommandResult<void> verify_workspace_store_scope(const CloudWorkspaceScope& expected, storage::WorkspaceStore& store,
                                                 bool require_instance) {
  if (store.workspace_id() != expected.workspace_id) return std::unexpected(auth_unauthorized_error());
  auto mode = storage::workspace_data_mode(store);
  if (!mode) return std::unexpected(store_unavailable_error());
  if (!mode->has_value()) return std::unexpected(auth_unauthorized_error());
  const auto want = expected.data_mode.value_or(storage::DataMode::LocalOnly);
  if ((*mode)->workspace_id != store.workspace_id() || (*mode)->mode != want) {
    return std::unexpected(auth_unauthorized_error());
  }
  auto instance = storage::workspace_instance_id(store);
  if (!instance) return std::unexpected(store_unavailable_error());
  if (!instance->has_value()) {
    if (require_instance) return std::unexpected(auth_unauthorized_error());
    return {};
  }
  if (**instance != expected.instance_id) return std::unexpected(auth_unauthorized_error());
  return {};
}

CommandResult<bool> may_edit_interfaces(const WorkspaceHandle& handle) {
  return run_local_command(handle, kCapabilityRead, [&](storage::WorkspaceStore& store) -> CommandResult<bool> {
    return require_local_capability(kCapabilityEdit, store, handle.agent_policy).has_value();
  });
}

}  // namespace korvell::desktop_runtime
