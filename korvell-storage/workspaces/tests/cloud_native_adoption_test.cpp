#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "storage/agents/agent_host_services.hpp"
#include "storage/workspaces/lifecycle/native_forgetting.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class NativeCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_private_folder(data());
    write_installation_record(data());
    entry = make_native_copy(data(), keychain, scope, test_key(4));
    ASSERT_FALSE(entry.id.empty());
  }
  void TearDown() override { install_agent_host_services({}); }
  const std::filesystem::path& data() const { return dir.path(); }
  Result<AdoptedWorkspace> adopt(const NativeCloudScope& s) {
    return adopt_native_cloud_workspace(data(), 5, keychain.key_reader(), s);
  }
  KeyDeleteCallback key_remover() {
    return [this](std::uint64_t, std::string_view slot) -> Result<void> {
      keychain.slots.erase(std::string(slot));
      return {};
    };
  }
  NativeKeyCallbacks key_table() { return NativeKeyCallbacks{5, keychain.key_reader(), key_remover()}; }
  void add_unsent_operation(const AdoptedWorkspace& adopted) {
    auto c = Connection::open(adopted.entry.path, OpenOptions{.create = false}).value();
    ASSERT_TRUE(apply_database_key(c, test_key(4)));
    ASSERT_TRUE(
        c.exec("INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, "
               "push_state) VALUES ('op1', 'cloud_ws_1', 'k1', '{}', 1, 'pending')"));
  }

  TempFolder dir;
  MemoryKeychain keychain;
  NativeCloudScope scope = test_scope();
  WorkspaceEntry entry;
};

TEST_F(NativeCopyTest, AdoptionClaimsTheEntryAndOpensTwoStores) {
  auto adopted = adopt(scope);
  ASSERT_TRUE(adopted.has_value()) << adopted.error().message();
  EXPECT_EQ(adopted->entry, entry);
  EXPECT_FALSE(adopted->snapshot_retention.has_value());
  EXPECT_EQ(adopted->primary.workspace_id(), "cloud_ws_1");
  EXPECT_EQ(adopted->secondary.path(), entry.path);
  EXPECT_TRUE(verify_registry_claim(adopted->claim));
}

TEST_F(NativeCopyTest, AdoptionRefusesWhatDoesNotBelongToTheScope) {
  auto other_epoch = scope;
  other_epoch.route_epoch = 99;
  EXPECT_TRUE(adopt(other_epoch).error().is<ModelError::AuthorizationRevoked>());

  struct Case {
    std::string name;
    std::string record;
    bool revoked;
  };
  for (const auto& c : std::vector<Case>{{"other device", "fedcba9876543210fedcba9876543210\n", true},
                                         {"no line feed", std::string(kInstallation), false},
                                         {"upper case", "0123456789ABCDEF0123456789ABCDEF\n", false}}) {
    write_file(data() / "installation-v1", c.record);
    auto r = adopt(scope);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().is<ModelError::AuthorizationRevoked>(), c.revoked) << c.name;
    EXPECT_EQ(r.error().is<ModelError::StorageFailed>(), !c.revoked) << c.name;
  }
  write_installation_record(data());
  ::chmod((data() / "installation-v1").c_str(), 0644);
  EXPECT_TRUE(adopt(scope).error().is<ModelError::StorageFailed>());
  write_installation_record(data());

  keychain.slots.clear();
  EXPECT_TRUE(adopt(scope).error().is<ModelError::StorageFailed>());
  EXPECT_TRUE(keychain.slots.empty());
  // Each failure released the registry lock.
  auto registry = read_workspace_registry(data()).value();
  EXPECT_TRUE(save_workspace_registry(registry, data()));
}

TEST_F(NativeCopyTest, ReleasingIsBlockedByUnsentOperations) {
  {
    auto adopted = adopt(scope).value();
    add_unsent_operation(adopted);
  }
  auto blocked = release_native_cloud_copies(data(), key_table(), "acct_1", "cloud_ws_1");
  ASSERT_TRUE(blocked.has_value()) << blocked.error().message();
  EXPECT_TRUE(blocked->blocked);
  EXPECT_EQ(blocked->count, 1u);
  EXPECT_TRUE(entry_exists(entry.path));
  EXPECT_EQ(read_workspace_registry(data()).value().workspaces.size(), 2u);
  EXPECT_EQ(keychain.slots.size(), 1u);
}

TEST_F(NativeCopyTest, ReleasingRemovesEntryFilesKeyAndAgentState) {
  std::vector<std::string> cleared;
  install_agent_host_services(AgentHostServices{
      {}, [&](const std::filesystem::path&, std::string_view workspace, const std::vector<std::string>& sessions) {
        cleared.push_back(std::string(workspace) + ":" + std::to_string(sessions.size()));
      }});
  auto released = release_native_cloud_copies(data(), key_table(), "acct_1", "cloud_ws_1");
  ASSERT_TRUE(released.has_value()) << released.error().message();
  EXPECT_FALSE(released->blocked);
  EXPECT_EQ(released->count, 1u);
  EXPECT_FALSE(entry_exists(entry.path));
  EXPECT_TRUE(keychain.slots.empty());
  EXPECT_EQ(cleared, std::vector<std::string>{"cloud_ws_1:0"});
  auto registry = read_workspace_registry(data()).value();
  ASSERT_EQ(registry.workspaces.size(), 1u);
  EXPECT_TRUE(registry.workspaces[0].is_active);
}

TEST_F(NativeCopyTest, ForgettingOnlyTouchesTheAccountsCopies) {
  auto theirs = test_scope("cloud_ws_1", "acct_2");
  auto other = make_native_copy(data(), keychain, theirs, test_key(6), "Their copy");
  ASSERT_FALSE(other.id.empty());
  // An unreadable copy is forgotten all the same.
  write_file(entry.path, "damaged");
  auto removed = forget_native_cloud_workspace(data(), 5, keychain.key_reader(), key_remover(), "acct_1", "cloud_ws_1");
  ASSERT_TRUE(removed.has_value()) << removed.error().message();
  EXPECT_EQ(*removed, 1u);
  EXPECT_FALSE(entry_exists(entry.path));
  EXPECT_TRUE(entry_exists(other.path));
  EXPECT_TRUE(keychain.slots.contains(workspace_key_slot(other)));
  EXPECT_FALSE(keychain.slots.contains(workspace_key_slot(entry)));

  EXPECT_EQ(forget_native_workspace_entries(data(), 5, key_remover(), "acct_1", std::string(65, 'a')).error().message(),
            "invalid native workspace");
  EXPECT_EQ(forget_native_workspace_entries(data(), 5, key_remover(), "acct 1", "cloud_ws_1").error().message(),
            "invalid invalid workspace account subject");
}

TEST_F(NativeCopyTest, ForgettingTheOnlyWorkspaceLeavesADefaultEntry) {
  auto registry = read_workspace_registry(data()).value();
  registry.workspaces.erase(registry.workspaces.begin());
  ASSERT_TRUE(save_workspace_registry(registry, data()));
  EXPECT_EQ(forget_native_workspace_entries(data(), 5, key_remover(), "acct_1", "cloud_ws_1").value(), 1u);
  auto after = read_workspace_registry(data()).value();
  ASSERT_EQ(after.workspaces.size(), 1u);
  EXPECT_TRUE(after.workspaces[0].is_active);
  EXPECT_FALSE(after.workspaces[0].cloud.has_value());
}

TEST_F(NativeCopyTest, InterruptedForgettingNeverLeavesAnEntryWithoutItsFileOrKey) {
  for (auto step : {ForgetStep::RegistrySaved, ForgetStep::FilesRemoved}) {
    auto r = forget_native_workspace_entries(data(), 5, key_remover(), "acct_1", "cloud_ws_1",
                                             [step](ForgetStep at) { return at == step; });
    ASSERT_FALSE(r.has_value());
    // Whatever the registry still lists keeps its database and key.
    auto listed = read_workspace_registry(data()).value();
    for (const auto& e : listed.workspaces) {
      EXPECT_NE(e.id, entry.id);
    }
    EXPECT_EQ(forget_native_workspace_entries(data(), 5, key_remover(), "acct_1", "cloud_ws_1").value(), 0u);
    SetUp();
  }
}

TEST_F(NativeCopyTest, MissingRegistryForgetsNothing) {
  std::filesystem::remove(data() / "workspaces.json");
  EXPECT_EQ(forget_native_workspace_entries(data(), 5, key_remover(), "acct_1", "cloud_ws_1").value(), 0u);
  EXPECT_FALSE(release_native_cloud_copies(data(), key_table(), "acct_1", "cloud_ws_1").value().blocked);
  EXPECT_FALSE(entry_exists(data() / "workspaces.json"));
}

TEST_F(NativeCopyTest, SeedCommitScopesTheOldestTables) {
  auto adopted = adopt(scope).value();
  std::vector<std::string> oldest;
  for (int i = 0; i < 66; ++i) {
    auto plan = make_table(adopted.primary, "Table " + std::to_string(i));
    if (oldest.size() < 64) oldest.push_back(plan.id);
  }
  auto commit = prepare_cloud_seed_commit(adopted.primary, std::string(kCloudSeedCommitMessage),
                                          kCloudSeedOperationLabel, "op_1");
  ASSERT_TRUE(commit.has_value()) << commit.error().message();
  EXPECT_EQ(commit->kind, CommitKind::SyncApplied);
  EXPECT_EQ(commit->scope.job_id, std::optional<std::string>("op_1"));
  EXPECT_EQ(commit->summary.note, std::optional<std::string>("cloud_activate"));
  EXPECT_EQ(commit->scope.table_ids, oldest);
}

}  // namespace
}  // namespace korvell::storage

namespace korvell::storage {
namespace {

using namespace testing;

TEST_F(NativeCopyTest, SeedAuditEventsAreRecordedUnderTheAdoptedScope) {
  auto adopted = adopt(scope).value();
  auto requested = cloud_seed_audit_event(scope, "seed_1", AuditAction::CloudSeedRequested, std::nullopt);
  auto completed = cloud_seed_audit_event(scope, "seed_1", AuditAction::CloudSeedCompleted, "cmt_1");
  ASSERT_TRUE(requested.has_value() && completed.has_value());
  EXPECT_EQ(requested->actor_id, "acct_1");
  EXPECT_EQ(requested->workspace_id, scope.workspace_id);
  EXPECT_EQ(requested->capability, AuditCapability::Sync);
  EXPECT_EQ(requested->decision, AuditDecision::Approved);
  EXPECT_EQ(requested->object_ids, std::vector<std::string>{scope.workspace_id});
  EXPECT_TRUE(requested->egress_fields.empty());
  EXPECT_FALSE(requested->approval_id.has_value() || requested->commit_id.has_value());
  EXPECT_EQ(completed->commit_id, std::optional<std::string>("cmt_1"));
  EXPECT_GT(requested->created_at_utc_ms, 0);
  EXPECT_EQ(requested->redacted_metadata, "{}");
  for (const auto& e : {*requested, *completed}) {
    ASSERT_TRUE(append_scoped_audit_event(adopted.primary.connection(), e));
  }
  EXPECT_EQ(adopted.primary.connection()
                .query_int64("SELECT COUNT(*) FROM audit_events WHERE request_id = 'seed_1' AND capability_json = "
                             "'\"Sync\"' AND action_json IN ('\"CloudSeedRequested\"', '\"CloudSeedCompleted\"')")
                .value(),
            2);
}

TEST(CloudSeedAuditEvent, SubjectsThatAreNoActorIdGiveTheDefaultActor) {
  for (const std::string& subject : std::vector<std::string>{"auth0-123", std::string(129, 'a'), ""}) {
    auto e = cloud_seed_audit_event(testing::test_scope("cloud_ws_1", subject), "seed_1",
                                    AuditAction::CloudSeedRequested, std::nullopt);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->actor_id, model::kLocalActor) << subject;
  }
}

}  // namespace
}  // namespace korvell::storage
