// The one road of every change the window makes to a local workspace:
// snapshot the signed-in identity from the AuthFence, lock the store, check
// the member's role, re-check the fence's generations and run one storage
// operation inside an attribution scope, so its commit names who made it.
//
// Lock order, everywhere: the WorkspaceStoreLock first, then the fence's read
// lock. The fence is read-locked only around the storage call itself, never
// while waiting for the store, so a sign-out waits at most for one call.
//
// C++ locks do not poison: a holder that leaves by an exception marks the
// lock poisoned itself (WorkspaceStoreLock in storage, AuthFence here), and
// later commands are refused instead of running on half-changed state.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "model/attribution/attribution.hpp"
#include "model/model_error.hpp"
#include "model/user_error.hpp"
#include "model/workspace_role.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::desktop_runtime {

using model::UserError;
template <typename T>
using CommandResult = std::expected<T, UserError>;

UserError auth_revoked_error();
UserError auth_unauthorized_error();
UserError auth_forbidden_error();
UserError store_unavailable_error();
UserError auth_unsigned_error();
// The generic internal failure of the larger commands ("Korvell could not
// complete that action.").
UserError internal_action_error();

// A capability a command asks of the member's role, 0 to 9.
using RoleCapability = std::uint8_t;
inline constexpr RoleCapability kCapabilityRead = 0;
inline constexpr RoleCapability kCapabilityEdit = 1;
inline constexpr RoleCapability kCapabilityManageKeys = 5;
inline constexpr RoleCapability kCapabilityWorkspaceSettings = 7;

// The built-in role table.
bool role_grants(model::WorkspaceRole role, RoleCapability capability);

// What the workspace's agent policy grants one role.
struct RolePermissionGrant {
  struct FullAccess {};
  struct ReadOnly {};
  // The per-role flags of the capabilities the policy may grant or withhold.
  struct Bundle {
    bool capability_2 = false;
    bool capability_4 = false;
    bool capability_5 = false;
    bool capability_6 = false;
  };
  std::variant<FullAccess, ReadOnly, Bundle> grant;
};

// Decides a capability for a role under a policy grant.
bool grant_allows(model::WorkspaceRole role, const RolePermissionGrant& grant, RoleCapability capability);

// Reads the policy's grant for a role. A workspace that keeps no policy
// grants full access.
using AgentPolicyReader =
    std::function<model::ModelResult<RolePermissionGrant>(storage::WorkspaceStore&, model::WorkspaceRole)>;

struct LocalMember {
  std::string actor;  // "local_user"
  model::WorkspaceRole role = model::WorkspaceRole::Owner;
};

// The local member of a store: none when its cloud instance id or data mode
// cannot be read, when it is bound to a cloud instance, or when its data
// mode row names another workspace or a mode other than local_only.
std::optional<LocalMember> local_workspace_actor(storage::WorkspaceStore& store);

// The store's cloud scope as the cloud layer expects it.
struct CloudWorkspaceScope {
  std::string workspace_id;
  std::string instance_id;
  std::optional<storage::DataMode> data_mode;
};

// The record of the cloud workspace this device may use.
struct CloudAccess {
  CloudWorkspaceScope scope;
  storage::DataMode data_mode = storage::DataMode::LocalOnly;
};

struct FenceState {
  std::optional<std::string> identity;
  std::optional<CloudAccess> cloud_access;
  std::weak_ptr<storage::WorkspaceStoreLock> bound_store;
  std::uint64_t sign_in_generation = 0;
  std::uint64_t access_generation = 0;
};

// Object identity, not value, tells two sign-ins apart.
struct SignInToken {};

struct FenceSnapshot {
  std::optional<std::string> identity;
  std::uint64_t sign_in_generation = 0;
  std::uint64_t access_generation = 0;
};

struct IdentitySnapshot {
  std::optional<std::string> identity;
  std::shared_ptr<const SignInToken> sign_in_token;
  std::uint64_t sign_in_generation = 0;
};

// The signed-in identity and two generations behind a read-write lock. Every
// writer bumps a generation so that running commands notice the change.
class AuthFence {
 public:
  AuthFence() : sign_in_token_(std::make_shared<const SignInToken>()) {}
  AuthFence(const AuthFence&) = delete;
  AuthFence& operator=(const AuthFence&) = delete;

  const std::shared_ptr<const SignInToken>& sign_in_token() const { return sign_in_token_; }

  // A held read lock; the state can be read while it lives.
  class ReadGuard {
   public:
    const FenceState& state() const { return *state_; }

   private:
    friend class AuthFence;
    ReadGuard(std::shared_mutex& mutex, const FenceState& state) : lock_(mutex), state_(&state) {}
    std::shared_lock<std::shared_mutex> lock_;
    const FenceState* state_;
  };
  // None when the lock is poisoned.
  std::optional<ReadGuard> read() const;

  // Runs f(state) under the write lock. A writer that leaves by an exception
  // poisons the fence (the exception is passed on); false when the fence was
  // already poisoned.
  template <typename F>
  bool write(F&& f) {
    std::unique_lock lock(mutex_);
    if (poisoned_) return false;
    try {
      f(state_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
    return true;
  }

  void sign_in(std::string identity);
  // Sign-out or revocation: waits for every running storage call.
  void sign_out();
  void replace_cloud_access(std::optional<CloudAccess> access);
  bool is_poisoned() const;

 private:
  mutable std::shared_mutex mutex_;
  bool poisoned_ = false;
  FenceState state_;
  std::shared_ptr<const SignInToken> sign_in_token_;
};

// The shared handles the window keeps for the open local workspace.
struct WorkspaceHandle {
  std::shared_ptr<storage::WorkspaceStoreLock> store;
  std::shared_ptr<AuthFence> fence;
  std::shared_ptr<const std::function<void()>> on_change;
  // Reads the workspace's agent policy; unset: no policy, full access.
  AgentPolicyReader agent_policy;

  void notify_change() const {
    if (on_change && *on_change) (*on_change)();
  }
};

CommandResult<FenceSnapshot> read_auth_fence(const WorkspaceHandle& handle);
CommandResult<IdentitySnapshot> check_auth_fence(const AuthFence& fence);
// A fresh snapshot and the current access generation, when the same sign-in
// still holds an identity.
CommandResult<std::pair<IdentitySnapshot, std::uint64_t>> confirm_signed_in_identity(const AuthFence& fence,
                                                                                     const IdentitySnapshot& snapshot);

CommandResult<void> require_local_capability(RoleCapability capability, storage::WorkspaceStore& store,
                                             const AgentPolicyReader& policy = {});

// Builds the desktop attribution for the actor and runs op under it.
template <typename Op>
decltype(auto) with_attribution(const std::optional<std::string>& actor, Op&& op) {
  return model::with_attribution(model::new_attribution(actor ? std::optional<std::string_view>(*actor) : std::nullopt,
                                                        model::AttributionChannel::Desktop{}),
                                 std::forward<Op>(op));
}

CommandResult<void> verify_workspace_store_scope(const CloudWorkspaceScope& expected, storage::WorkspaceStore& store,
                                                 bool require_instance);

// The code of an error: a coded error's own.
inline std::string_view user_error_code(const UserError& error) { return error.code; }

namespace detail {
template <typename R>
struct ResultValue;
template <typename T, typename E>
struct ResultValue<std::expected<T, E>> {
  using type = T;
};
template <typename T>
CommandResult<T> to_command_result(model::ModelResult<T>&& r) {
  if (!r) return std::unexpected(model::model_error_to_user_error(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}
template <typename T>
CommandResult<T> to_command_result(CommandResult<T>&& r) {
  return std::move(r);
}

// Steps 2 to 5 of the frame: store lock, capability, fence re-check, op.
template <typename Op>
auto run_in_frame(const WorkspaceHandle& handle, const FenceSnapshot& snapshot, RoleCapability capability, Op&& op)
    -> CommandResult<typename ResultValue<std::invoke_result_t<Op, storage::WorkspaceStore&>>::type> {
  using T = typename ResultValue<std::invoke_result_t<Op, storage::WorkspaceStore&>>::type;
  using Out = CommandResult<T>;
  try {
    auto ran = handle.store->with([&](storage::WorkspaceStore& store) -> Out {
      if (auto ok = require_local_capability(capability, store, handle.agent_policy); !ok) {
        return std::unexpected(ok.error());
      }
      auto guard = handle.fence->read();
      if (!guard) return std::unexpected(auth_revoked_error());
      if (guard->state().sign_in_generation != snapshot.sign_in_generation ||
          guard->state().access_generation != snapshot.access_generation) {
        return std::unexpected(auth_revoked_error());
      }
      return to_command_result(with_attribution(snapshot.identity, [&] { return op(store); }));
    });
    if (!ran) return std::unexpected(store_unavailable_error());
    return std::move(*ran);
  } catch (...) {
    // The store lock marked itself poisoned on the way out.
    return std::unexpected(store_unavailable_error());
  }
}
}  // namespace detail

// The frame. `op(store)` returns ModelResult<T> or CommandResult<T>.
template <typename Op>
auto run_local_command(const WorkspaceHandle& handle, RoleCapability capability, Op&& op) {
  using T = typename detail::ResultValue<std::invoke_result_t<Op, storage::WorkspaceStore&>>::type;
  auto snapshot = read_auth_fence(handle);
  if (!snapshot) return CommandResult<T>(std::unexpected(snapshot.error()));
  return detail::run_in_frame(handle, *snapshot, capability, std::forward<Op>(op));
}

// Whether editing controls are offered: steps 1 to 4 with capability 0, then
// capability 1 decides.
CommandResult<bool> may_edit_interfaces(const WorkspaceHandle& handle);

}  // namespace korvell::desktop_runtime
