#include <gtest/gtest.h>

#include <stdexcept>

#include "desktop_runtime/table/command_frame.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

using model::WorkspaceRole;

class CommandFrameTest : public testing::EncryptedWorkspace {
 protected:
  CommandResult<storage::ColumnChange> add_column(const std::string& label) {
    return run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
      return storage::add_column(store, table_id_, label, model::FieldType::Text{});
    });
  }
  std::int64_t commits() { return count("SELECT COUNT(*) FROM commits"); }
};

TEST_F(CommandFrameTest, CommitsNameTheSignedInActorOrTheDefaultOne) {
  auto anonymous = add_column("City");
  ASSERT_TRUE(anonymous.has_value()) << anonymous.error().message;
  EXPECT_EQ(text("SELECT actor_id FROM commits WHERE id = '" + anonymous->commit_id + "'"), "local");

  handle_.fence->sign_in("user_42");
  auto signed_in = add_column("Country");
  ASSERT_TRUE(signed_in.has_value());
  EXPECT_EQ(text("SELECT actor_id FROM commits WHERE id = '" + signed_in->commit_id + "'"), "user_42");
  // The thread's attribution is back to none once the command is over.
  EXPECT_EQ(model::current_attribution().actor, "local");
}

TEST_F(CommandFrameTest, SignOutBetweenSnapshotAndCallRevokesWithoutCommit) {
  handle_.fence->sign_in("user_42");
  const auto before = commits();
  // The policy is read under the store lock, after the snapshot: sign out there.
  handle_.agent_policy = [&](storage::WorkspaceStore&, WorkspaceRole) -> model::ModelResult<RolePermissionGrant> {
    handle_.fence->sign_out();
    return RolePermissionGrant{RolePermissionGrant::FullAccess{}};
  };
  auto result = add_column("City");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            model::user_error("KORVELL_AUTH_REVOKED", "Access changed before this could run. Try again."));
  EXPECT_EQ(commits(), before);
}

TEST_F(CommandFrameTest, HolderLeavingByExceptionPoisonsTheStoreLock) {
  auto thrown = run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore&) -> model::ModelResult<int> {
    throw std::runtime_error("half-way through a change");
  });
  ASSERT_FALSE(thrown.has_value());
  EXPECT_EQ(thrown.error(), model::user_error("KORVELL_INTERNAL_ERROR", "Workspace store is unavailable."));
  EXPECT_TRUE(handle_.store->is_poisoned());
  // Every later command on the handle is refused the same way.
  auto later = add_column("City");
  ASSERT_FALSE(later.has_value());
  EXPECT_EQ(later.error().code, "KORVELL_INTERNAL_ERROR");
  EXPECT_EQ(model::current_attribution().actor, "local");
}

TEST_F(CommandFrameTest, WriterLeavingByExceptionPoisonsTheFence) {
  EXPECT_THROW(handle_.fence->write([](FenceState&) { throw std::runtime_error("writer failed"); }),
               std::runtime_error);
  EXPECT_TRUE(handle_.fence->is_poisoned());
  auto result = add_column("City");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "KORVELL_AUTH_REVOKED");
  EXPECT_EQ(check_auth_fence(*handle_.fence).error().code, "KORVELL_AUTH_REVOKED");
  EXPECT_FALSE(handle_.store->is_poisoned());
}

TEST_F(CommandFrameTest, StoreBoundToTheCloudRefusesLocalCommands) {
  with_store([&](storage::WorkspaceStore& s) {
    return storage::set_workspace_data_mode(s, s.workspace_id(), storage::DataMode::CloudPrimary).has_value();
  });
  auto result = add_column("City");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), model::user_error("KORVELL_AUTH_UNAUTHORIZED", "Workspace access is unavailable."));
}

TEST_F(CommandFrameTest, UnreadablePolicyIsForbiddenAndStorageErrorsKeepTheirKindCode) {
  handle_.agent_policy = [](storage::WorkspaceStore&, WorkspaceRole) -> model::ModelResult<RolePermissionGrant> {
    return std::unexpected(model::ModelError::storage_failed());
  };
  auto refused = add_column("City");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            model::user_error("KORVELL_AUTH_FORBIDDEN", "This workspace role cannot make that change."));

  handle_.agent_policy = {};
  // A model error of the storage operation: its kind's code and the generic sentence.
  auto taken = run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::rename_column(store, table_id_, "field_unknown", "City");
  });
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error(), model::user_error("KORVELL_INVALID_INPUT", "Korvell could not complete that action."));
}

TEST_F(CommandFrameTest, MayEditInterfacesFollowsCapabilityOne) {
  EXPECT_EQ(may_edit_interfaces(handle_), true);
  handle_.agent_policy = [](storage::WorkspaceStore&, WorkspaceRole) -> model::ModelResult<RolePermissionGrant> {
    return RolePermissionGrant{RolePermissionGrant::ReadOnly{}};
  };
  EXPECT_EQ(may_edit_interfaces(handle_), false);
}

TEST(RoleCapabilityTest, BuiltInTableAndPolicyGrants) {
  using G = RolePermissionGrant;
  const G full{G::FullAccess{}};
  const G read_only{G::ReadOnly{}};
  const G no_keys{G::Bundle{true, true, false, true}};
  struct Case {
    WorkspaceRole role;
    const G* grant;
    RoleCapability capability;
    bool granted;
  };
  const Case cases[] = {
      {WorkspaceRole::Viewer, &no_keys, 1, false},   {WorkspaceRole::Viewer, &no_keys, 0, true},
      {WorkspaceRole::Admin, &no_keys, 3, false},    {WorkspaceRole::Admin, &no_keys, 5, false},
      {WorkspaceRole::Owner, &no_keys, 5, true},     {WorkspaceRole::Admin, &no_keys, 4, true},
      {WorkspaceRole::Analyst, &read_only, 0, true}, {WorkspaceRole::Analyst, &read_only, 1, false},
      {WorkspaceRole::Owner, &read_only, 1, false},  {WorkspaceRole::Agent, &read_only, 0, false},
      {WorkspaceRole::Client, &full, 9, true},       {WorkspaceRole::Editor, &no_keys, 2, true},
      {WorkspaceRole::Editor, &no_keys, 7, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grant_allows(c.role, *c.grant, c.capability), c.granted)
        << model::workspace_role_name(c.role) << " capability " << int(c.capability);
  }
}

TEST_F(CommandFrameTest, StoreScopeCheckFollowsDataModeAndInstance) {
  const auto workspace = with_store([](storage::WorkspaceStore& s) { return s.workspace_id(); });
  CloudWorkspaceScope scope{workspace, "inst_1", std::nullopt};
  auto verify = [&](bool require_instance) {
    return with_store(
        [&](storage::WorkspaceStore& s) { return verify_workspace_store_scope(scope, s, require_instance); });
  };
  EXPECT_EQ(verify(false).error().code, "KORVELL_AUTH_UNAUTHORIZED");  // no data mode row yet
  with_store([&](storage::WorkspaceStore& s) {
    return storage::set_workspace_data_mode(s, s.workspace_id(), storage::DataMode::LocalOnly).has_value();
  });
  EXPECT_TRUE(verify(false).has_value());
  EXPECT_EQ(verify(true).error().code, "KORVELL_AUTH_UNAUTHORIZED");
  scope.data_mode = storage::DataMode::CloudPrimary;
  EXPECT_EQ(verify(false).error().code, "KORVELL_AUTH_UNAUTHORIZED");
  scope.data_mode.reset();
  scope.workspace_id = "ws_other";
  EXPECT_EQ(verify(false).error().code, "KORVELL_AUTH_UNAUTHORIZED");
}

TEST(AuthFenceTest, ConfirmationNeedsTheSameSignIn) {
  AuthFence fence;
  EXPECT_EQ(confirm_signed_in_identity(fence, check_auth_fence(fence).value()).error().code, "KORVELL_AUTH_UNSIGNED");
  fence.sign_in("user_1");
  auto snapshot = check_auth_fence(fence).value();
  auto confirmed = confirm_signed_in_identity(fence, snapshot);
  ASSERT_TRUE(confirmed.has_value());
  EXPECT_EQ(confirmed->first.identity, "user_1");
  fence.replace_cloud_access(std::nullopt);
  EXPECT_TRUE(confirm_signed_in_identity(fence, snapshot).has_value());  // access changes keep the sign-in
  fence.sign_in("user_2");
  EXPECT_EQ(confirm_signed_in_identity(fence, snapshot).error().code, "KORVELL_AUTH_REVOKED");
  AuthFence other;
  other.sign_in("user_1");
  snapshot.sign_in_token = other.sign_in_token();
  EXPECT_EQ(confirm_signed_in_identity(fence, snapshot).error().code, "KORVELL_AUTH_REVOKED");
}

}  // namespace
}  // namespace korvell::desktop_runtime
