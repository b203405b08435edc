#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class CloudBindingTest : public ::testing::Test {
 protected:
  const std::filesystem::path& data() const { return dir.path(); }
  WorkspaceRegistry registry() { return read_workspace_registry(data()).value(); }
  std::string registry_text() { return read_file(data() / "workspaces.json"); }
  // A registered local workspace whose entry names its own file.
  WorkspaceEntry local(WorkspaceRegistry& reg, std::string name, std::optional<std::string> owner = std::nullopt) {
    return register_workspace(reg, data(), name, owner, std::nullopt).value();
  }

  TempFolder dir;
  MemoryKeychain keychain;
};

TEST_F(CloudBindingTest, BindingMovesALocalEntryToTheScope) {
  auto reg = registry();
  auto entry = local(reg, "Sales", std::string("acct_1"));
  auto scope = test_scope();
  auto bound = bind_entry_to_native_scope(reg, data(), entry.id, scope);
  ASSERT_TRUE(bound.has_value()) << bound.error().message();
  EXPECT_EQ(bound->kind, WorkspaceKind::Cloud);
  EXPECT_FALSE(bound->is_active);
  EXPECT_EQ(bound->owner_subject, std::optional<std::string>("acct_1"));
  EXPECT_EQ(bound->cloud, (CloudBinding{"cloud_ws_1", std::string("inst_1"), scope}));
  EXPECT_EQ(registry().workspaces[1], *bound);
  EXPECT_NE(registry_text().find("\"version\": 3"), std::string::npos);

  // The very same scope again writes nothing; any other scope is refused.
  std::string before = registry_text();
  EXPECT_EQ(bind_entry_to_native_scope(reg, data(), entry.id, scope).value(), *bound);
  EXPECT_EQ(registry_text(), before);
  auto other = scope;
  other.route_epoch = 8;
  EXPECT_EQ(bind_entry_to_native_scope(reg, data(), entry.id, other).error().message(),
            "invalid workspace already cloud bound");
}

TEST_F(CloudBindingTest, MoveChecksRefuseWithTheirTexts) {
  auto reg = registry();
  auto sales = local(reg, "Sales", std::string("acct_1"));
  auto other_owner = local(reg, "Theirs", std::string("acct_2"));
  auto plain = local(reg, "Plain");
  auto scope = test_scope();
  struct Case {
    std::string name;
    std::vector<WorkspaceEntry> extra;
    std::string id;
    std::string message;
  };
  WorkspaceEntry same_name = plain;
  same_name.id = "ws_dupname";
  same_name.name = "sales";
  same_name.owner_subject = "acct_1";
  same_name.path = canonical_database_path(data(), same_name.id);
  WorkspaceEntry same_cloud = same_name;
  same_cloud.name = "Elsewhere";
  same_cloud.cloud = CloudBinding{"cloud_ws_1", std::nullopt, std::nullopt};
  std::vector<Case> cases = {
      {"unknown id", {}, "ws_missing", "invalid workspace not registered"},
      {"another owner", {}, other_owner.id, "invalid workspace cannot move to the cloud"},
      {"same name of the owner", {same_name}, sales.id, "invalid cloud workspace already bound"},
      {"owner already bound to the cloud workspace", {same_cloud}, sales.id, "invalid cloud workspace already bound"},
  };
  for (const auto& c : cases) {
    auto entries = reg.workspaces;
    entries.insert(entries.end(), c.extra.begin(), c.extra.end());
    auto r = check_move_to_cloud(entries, data(), c.id, scope);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
  EXPECT_FALSE(check_move_to_cloud(reg.workspaces, data(), plain.id, scope).value());
}

TEST_F(CloudBindingTest, FirstLocalDatabaseMovesOnlyOnceItNamesItsOwnFile) {
  make_private_folder(data() / "projects");
  write_file(data() / "projects" / "local.sqlite3", "");
  auto reg = registry();
  auto first = reg.workspaces[0];
  ASSERT_EQ(first.path.filename(), "local.sqlite3");
  auto scope = test_scope();
  EXPECT_EQ(check_move_to_cloud(reg.workspaces, data(), first.id, scope).error().message(),
            "invalid workspace cannot move to the cloud");
  auto pointed = entry_with_project_path(reg, data(), first.id).value();
  EXPECT_EQ(pointed.first.workspaces[pointed.second].path, canonical_database_path(data(), first.id));
  EXPECT_FALSE(check_move_to_cloud(pointed.first.workspaces, data(), first.id, scope).value());
  // Any other foreign file name is not the adopted store.
  auto odd = reg;
  odd.workspaces[0].path = data() / "projects" / "other.sqlite3";
  EXPECT_EQ(entry_with_project_path(odd, data(), first.id).error().message(),
            "invalid workspace is not the adopted store");
}

TEST_F(CloudBindingTest, AddingRefusesAScopeAlreadyOnTheDevice) {
  auto reg = registry();
  auto scope = test_scope();
  auto added = add_native_cloud_entry(reg, data(), "Cloud", scope);
  ASSERT_TRUE(added.has_value()) << added.error().message();
  EXPECT_TRUE(entry_matches_native_workspace(*added, "acct_1", "cloud_ws_1"));
  EXPECT_FALSE(entry_matches_native_workspace(*added, "acct_2", "cloud_ws_1"));
  EXPECT_FALSE(entry_matches_native_workspace(*added, "acct_1", "cloud_ws_2"));
  EXPECT_EQ(add_native_cloud_entry(reg, data(), "Again", scope).error().message(),
            "invalid cloud workspace already bound");
}

TEST_F(CloudBindingTest, ClaimsAcceptOnlyInactiveNativeEntries) {
  auto reg = registry();
  auto native = add_native_cloud_entry(reg, data(), "Cloud", test_scope()).value();
  auto active = reg.workspaces[0];
  auto unbound = native;
  unbound.cloud->native_scope.reset();
  for (const auto& bad : {active, unbound}) {
    auto claim = claim_registry_entry(data(), bad);
    ASSERT_FALSE(claim.has_value());
    EXPECT_TRUE(claim.error().is<ModelError::StorageFailed>());
  }
  // An entry that differs from the file is refused after the lock was taken, and the lock released.
  auto renamed = native;
  renamed.name = "Renamed";
  EXPECT_FALSE(claim_registry_entry(data(), renamed).has_value());
  auto claim = claim_registry_entry(data(), native);
  ASSERT_TRUE(claim.has_value()) << claim.error().message();
  EXPECT_TRUE(verify_registry_claim(*claim));
  // A file changed behind the lock makes the claim stale.
  write_file(data() / "workspaces.json", registry_text() + " ");
  EXPECT_FALSE(verify_registry_claim(*claim));
}

TEST_F(CloudBindingTest, ClaimedOriginsMayChangeAndNothingElse) {
  auto reg = registry();
  auto scope = test_scope();
  auto native = add_native_cloud_entry(reg, data(), "Cloud", scope).value();
  struct Case {
    std::string name;
    void (*change)(NativeCloudScope&);
  };
  std::vector<Case> refused = {
      {"route epoch", [](NativeCloudScope& s) { s.route_epoch = 9; }},
      {"issuer", [](NativeCloudScope& s) { s.issuer = "https://other.example"; }},
      {"installation", [](NativeCloudScope& s) { s.installation = "ffff"; }},
  };
  for (const auto& c : refused) {
    auto changed = scope;
    c.change(changed);
    auto r = update_claimed_scope_origins(claim_registry_entry(data(), native).value(), changed);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_TRUE(r.error().is<ModelError::AuthorizationRevoked>()) << c.name;
  }
  auto moved = scope;
  moved.sync_origin = "https://sync2.example";
  ASSERT_TRUE(update_claimed_scope_origins(claim_registry_entry(data(), native).value(), moved));
  EXPECT_EQ(registry().workspaces[1].cloud->native_scope, std::optional(moved));
  // The claim's lock was released: an ordinary save goes through at once.
  auto after = registry();
  EXPECT_TRUE(save_workspace_registry(after, data()));
}

TEST_F(CloudBindingTest, ClaimedEntryLeavesOnlyWithItsOwnServedDatabase) {
  auto reg = registry();
  auto scope = test_scope();
  auto native = add_native_cloud_entry(reg, data(), "Cloud", scope).value();
  make_private_folder(data() / "projects");
  auto store = create_cloud_copy_database(native.path, fixed_key_source(native, test_key(1)), scope);
  ASSERT_TRUE(store.has_value()) << store.error().message();

  // A store of another file is refused.
  auto stranger = fresh_held_store(data() / "projects" / "stranger.sqlite3", test_key(2)).value();
  auto refused = remove_claimed_entry(claim_registry_entry(data(), native).value(), stranger);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is<ModelError::AuthorizationRevoked>());

  auto removed = remove_claimed_entry(claim_registry_entry(data(), native).value(), *store);
  ASSERT_TRUE(removed.has_value()) << removed.error().message();
  EXPECT_EQ(registry().workspaces.size(), 1u);
}

TEST_F(CloudBindingTest, RemovingALocalEntryKeepsOneActiveWorkspace) {
  auto reg = registry();
  auto only = reg.workspaces[0];
  auto r = remove_local_workspace_entry(reg, data(), only.id);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is<ModelError::AuthorizationRevoked>());
  EXPECT_EQ(remove_local_workspace_entry(reg, data(), "ws_none").error().message(), "invalid unknown workspace");

  auto native = add_native_cloud_entry(reg, data(), "Cloud", test_scope()).value();
  auto second = local(reg, "Second");
  auto cloud = remove_local_workspace_entry(reg, data(), native.id);
  ASSERT_FALSE(cloud.has_value());
  EXPECT_TRUE(cloud.error().is<ModelError::AuthorizationRevoked>());

  ASSERT_TRUE(remove_local_workspace_entry(reg, data(), only.id));
  auto after = registry();
  ASSERT_EQ(after.workspaces.size(), 2u);
  EXPECT_FALSE(after.workspaces[0].is_active);  // the native entry is never active
  EXPECT_EQ(after.workspaces[1].id, second.id);
  EXPECT_TRUE(after.workspaces[1].is_active);
}

TEST_F(CloudBindingTest, DatabaseFilesGoWithTheirSiblings) {
  auto path = data() / "db.sqlite3";
  write_file(path, "x");
  write_file(data() / "db.sqlite3-journal", "j");
  ASSERT_TRUE(remove_database_files(path));
  EXPECT_FALSE(entry_exists(path));
  EXPECT_FALSE(entry_exists(data() / "db.sqlite3-journal"));
  EXPECT_TRUE(remove_database_files(path));
}

}  // namespace
}  // namespace korvell::storage
