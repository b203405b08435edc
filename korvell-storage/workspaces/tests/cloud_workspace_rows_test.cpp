#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class WorkspaceRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = fresh_held_store(dir / "projects" / "fresh.sqlite3", test_key(3));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    store.emplace(std::move(*made));
  }
  void set_instance(const std::string& id) {
    ASSERT_TRUE(store->connection().exec("UPDATE workspaces SET instance_id = '" + id + "'"));
  }

  TempFolder dir;
  std::optional<WorkspaceStore> store;
};

TEST_F(WorkspaceRowsTest, AttachingUsesTheStricterRuleOnlyForNewIds) {
  const std::string own = store->workspace_id();
  EXPECT_EQ(workspace_instance_id(*store).value(), std::nullopt);
  EXPECT_EQ(attach_workspace_instance(*store, own, "inst-1").error().message(), "invalid instance");
  auto other = attach_workspace_instance(*store, "ws_other", "inst_1");
  ASSERT_FALSE(other.has_value());
  EXPECT_TRUE(other.error().is<ModelError::AuthorizationRevoked>());
  EXPECT_EQ(workspace_instance_id(*store).value(), std::nullopt);

  ASSERT_TRUE(attach_workspace_instance(*store, own, "inst_1"));
  EXPECT_EQ(workspace_instance_id(*store).value(), std::optional<std::string>("inst_1"));
  EXPECT_TRUE(attach_workspace_instance(*store, own, "inst_1"));
  EXPECT_TRUE(attach_workspace_instance(*store, own, "inst_2").error().is<ModelError::AuthorizationRevoked>());

  // A row attached elsewhere to an id with "-" is confirmed with that id.
  set_instance("inst-9");
  EXPECT_TRUE(attach_workspace_instance(*store, own, "inst-9"));
}

TEST_F(WorkspaceRowsTest, SameWorkspaceFileNeedsTheKeyAndTheSameFirstRow) {
  auto odd = dir / "projects" / "odd #name?.sqlite3";
  ASSERT_TRUE(copy_database_file(*store, odd));
  EXPECT_TRUE(is_same_workspace_file(*store, odd));

  auto stranger = fresh_held_store(dir / "projects" / "stranger.sqlite3", test_key(3)).value();
  EXPECT_FALSE(is_same_workspace_file(*store, stranger.path()));
  auto other_key = fresh_held_store(dir / "projects" / "other_key.sqlite3", test_key(4)).value();
  ASSERT_TRUE(other_key.connection().exec("UPDATE workspaces SET id = '" + store->workspace_id() + "'"));
  EXPECT_FALSE(is_same_workspace_file(*store, other_key.path()));
  EXPECT_FALSE(is_same_workspace_file(*store, dir / "projects" / "missing.sqlite3"));

  // A copy whose workspaces table is empty matches nothing.
  auto empty = dir / "projects" / "empty.sqlite3";
  ASSERT_TRUE(copy_database_file(*store, empty));
  {
    auto c = Connection::open(empty, OpenOptions{.create = false}).value();
    ASSERT_TRUE(apply_database_key(c, test_key(3)));
    ASSERT_TRUE(c.exec("PRAGMA foreign_keys = OFF; DELETE FROM workspaces;"));
  }
  EXPECT_FALSE(is_same_workspace_file(*store, empty));

  auto plain = open_in_memory_workspace_store().value();
  EXPECT_FALSE(is_same_workspace_file(plain, odd));
}

TEST_F(WorkspaceRowsTest, BecomingServedRewritesTheRowModeAndScopeTogether) {
  auto scope = test_scope();
  std::string created = store->connection().query_optional_text("SELECT created_at_utc_ms FROM workspaces")->value();
  ASSERT_TRUE(become_served_workspace(*store, scope.workspace_id, scope.instance_id, scope));
  EXPECT_EQ(store->workspace_id(), "cloud_ws_1");
  EXPECT_EQ(store->connection()
                .query_optional_text("SELECT id || '|' || instance_id || '|' || name || '|' || "
                                     "created_at_utc_ms FROM workspaces")
                .value(),
            std::optional<std::string>("cloud_ws_1|inst_1|My Workspace|" + created));
  EXPECT_EQ(active_native_cloud_scope(*store).value(), std::optional(scope));
  auto mode = workspace_data_mode(*store).value();
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(mode->mode, DataMode::LocalOnly);
  // Only once per store: it is no longer empty.
  EXPECT_TRUE(become_served_workspace(*store, "cloud_ws_2", "inst_2", test_scope("cloud_ws_2"))
                  .error()
                  .is<ModelError::StorageFailed>());
}

TEST_F(WorkspaceRowsTest, BecomingServedRefusesBadIdsAndLeftoverState) {
  auto scope = test_scope();
  EXPECT_EQ(become_served_workspace(*store, std::string(65, 'a'), "inst_1", scope).error().message(),
            "invalid served workspace");
  EXPECT_EQ(become_served_workspace(*store, "cloud_ws_1", "inst 1", scope).error().message(),
            "invalid served instance");

  const std::string own = store->workspace_id();
  struct Case {
    std::string name;
    std::string setup;
    std::string undo;
  };
  std::vector<Case> cases = {
      {"sync state row", "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES ('x', 'local_only')",
       "DELETE FROM sync_workspace_state"},
      {"scope already stored", "INSERT INTO storage_metadata (key, value) VALUES ('native_cloud_scope_v1', '{}')",
       "DELETE FROM storage_metadata WHERE key = 'native_cloud_scope_v1'"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(store->connection().exec(c.setup)) << c.name;
    auto r = become_served_workspace(*store, scope.workspace_id, scope.instance_id, scope);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_TRUE(r.error().is<ModelError::StorageFailed>()) << c.name;
    EXPECT_EQ(store->workspace_id(), own) << c.name;
    EXPECT_EQ(store->connection().query_optional_text("SELECT id FROM workspaces").value(),
              std::optional<std::string>(own))
        << c.name;
    ASSERT_TRUE(store->connection().exec(c.undo)) << c.name;
  }
}

TEST_F(WorkspaceRowsTest, KeptLocalMarkerIsPresenceOnly) {
  EXPECT_FALSE(has_kept_local_marker(*store).value());
  ASSERT_TRUE(store->connection().exec("INSERT INTO storage_metadata (key, value) VALUES ('kept_local_v3', '0')"));
  EXPECT_TRUE(has_kept_local_marker(*store).value());
}

}  // namespace
}  // namespace korvell::storage
