#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class AdoptedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_private_folder(data());
    entry = make_native_copy(data(), keychain, scope, test_key(5));
    ASSERT_FALSE(entry.id.empty());
  }
  const std::filesystem::path& data() const { return dir.path(); }
  Result<WorkspaceStore> open(const NativeCloudScope& s) {
    DatabaseKey key = test_key(5);
    return open_adopted_workspace_store(entry.path, key, s);
  }
  void expect_storage_failed(const std::string& what, const NativeCloudScope& s) {
    auto r = open(s);
    ASSERT_FALSE(r.has_value()) << what;
    EXPECT_TRUE(r.error().is<ModelError::StorageFailed>()) << what << ": " << r.error().message();
  }

  TempFolder dir;
  MemoryKeychain keychain;
  NativeCloudScope scope = test_scope();
  WorkspaceEntry entry;
};

TEST_F(AdoptedStoreTest, OpensTheServedCopyAndASecondStoreOnIt) {
  DatabaseKey key = test_key(5);
  auto store = open_adopted_workspace_store(entry.path, key, scope);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_TRUE(key.is_zero());
  EXPECT_EQ(store->workspace_id(), "cloud_ws_1");
  auto second = reopen_workspace_store_in_scope(*store, scope);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(second->path(), store->path());
  EXPECT_TRUE(verify_database_file(*second));
}

TEST_F(AdoptedStoreTest, RefusesFilesThatAreNotPrivateSingleLinkDatabases) {
  ::chmod((data() / "projects").c_str(), 0755);
  expect_storage_failed("folder open to others", scope);
  ::chmod((data() / "projects").c_str(), 0700);
  ASSERT_TRUE(open(scope).has_value());

  auto link = data() / "projects" / "link.sqlite3";
  ASSERT_EQ(::link(entry.path.c_str(), link.c_str()), 0);
  expect_storage_failed("hard link", scope);
  ::unlink(link.c_str());

  ::chmod(entry.path.c_str(), 0644);
  expect_storage_failed("file open to others", scope);
  ::chmod(entry.path.c_str(), 0600);

  auto real = data() / "projects" / "real.sqlite3";
  ASSERT_EQ(::rename(entry.path.c_str(), real.c_str()), 0);
  expect_storage_failed("missing file", scope);
  EXPECT_FALSE(entry_exists(entry.path));
  ASSERT_EQ(::symlink(real.c_str(), entry.path.c_str()), 0);
  expect_storage_failed("symbolic link", scope);
  ::unlink(entry.path.c_str());
  write_file(entry.path, "");
  ::chmod(entry.path.c_str(), 0600);
  expect_storage_failed("empty file", scope);
}

TEST_F(AdoptedStoreTest, RecordedScopeAndModeMustMatch) {
  auto other_epoch = scope;
  other_epoch.route_epoch = 8;
  expect_storage_failed("another route epoch", other_epoch);
  for (auto mode : {DataMode::CloudPrimary, DataMode::LocalOnly}) {
    {
      auto store = open(scope).value();
      ASSERT_TRUE(set_workspace_data_mode(store, scope.workspace_id, mode));
    }
    expect_storage_failed(std::string(data_mode_text(mode)), scope);
    auto c = Connection::open(entry.path, OpenOptions{.create = false}).value();
    ASSERT_TRUE(apply_database_key(c, test_key(5)));
    ASSERT_TRUE(c.exec("UPDATE sync_workspace_state SET data_mode = 'local_cache'"));
  }
  auto bad = scope;
  bad.issuer = "HTTPS://issuer.example";
  EXPECT_EQ(open(bad).error().message(), "invalid invalid native cloud scope");
}

TEST_F(AdoptedStoreTest, MovingOriginsRewritesOnceAndThenFindsTheNewScope) {
  auto moved = scope;
  moved.claim_origin = "https://claim2.example";
  for (int run = 0; run < 2; ++run) {
    DatabaseKey key = test_key(5);
    ASSERT_TRUE(move_store_to_new_origins(entry.path, key, scope, moved)) << run;
    EXPECT_TRUE(key.is_zero());
  }
  {
    auto reopened = open(moved);
    EXPECT_TRUE(reopened.has_value()) << reopened.error().message();
  }
  expect_storage_failed("old scope", scope);

  auto other = moved;
  other.installation = "fedcba9876543210fedcba9876543210";
  ::unlink(entry.path.c_str());  // refused before any file is opened
  DatabaseKey key = test_key(5);
  EXPECT_TRUE(move_store_to_new_origins(entry.path, key, moved, other).error().is<ModelError::AuthorizationRevoked>());
  DatabaseKey same = test_key(5);
  EXPECT_TRUE(move_store_to_new_origins(entry.path, same, moved, moved).error().is<ModelError::AuthorizationRevoked>());
}

TEST(LocalDatabaseName, OnlyTheExactFileName) {
  struct Case {
    std::string path;
    bool expected;
  };
  for (const auto& c : std::vector<Case>{{"local.sqlite3", true},
                                         {"/data/projects/local.sqlite3", true},
                                         {"Local.sqlite3", false},
                                         {"local.sqlite3.migrated", false},
                                         {"projects/ws_1.sqlite3", false}}) {
    EXPECT_EQ(is_local_database_name(c.path), c.expected) << c.path;
  }
}

}  // namespace
}  // namespace korvell::storage

namespace korvell::storage {
namespace {

using namespace testing;

class AdoptedMigrationTest : public AdoptedStoreTest {};

TEST_F(AdoptedMigrationTest, OlderSchemaIsMigratedOrPutBackWhole) {
  struct Case {
    std::string name;
    std::string setup;  // leaves the file one version behind
    bool migrates;
  };
  std::vector<Case> cases = {
      {"last step undone", "DROP TABLE agent_browser_cookies", true},
      {"last step's table still there", "SELECT 1", false},
  };
  for (const auto& c : cases) {
    {
      auto conn = Connection::open(entry.path, OpenOptions{.create = false}).value();
      ASSERT_TRUE(apply_database_key(conn, test_key(5)));
      ASSERT_TRUE(conn.exec(c.setup + "; PRAGMA user_version = 61; "
                                      "INSERT OR REPLACE INTO storage_metadata (key, value) VALUES ('m', 'kept')"));
    }
    auto r = open(scope);
    EXPECT_EQ(r.has_value(), c.migrates) << c.name;
    DatabaseKey key = test_key(5);
    EXPECT_EQ(read_text_with_key(entry.path, key, "PRAGMA user_version"), c.migrates ? "62" : "61") << c.name;
    EXPECT_EQ(read_text_with_key(entry.path, key, "SELECT value FROM storage_metadata WHERE key = 'm'"), "kept")
        << c.name;
    for (const auto& item : std::filesystem::directory_iterator(data() / "projects")) {
      EXPECT_EQ(item.path().filename().native().find(".pre-migration."), std::string::npos) << item.path();
    }
    if (!c.migrates) {
      auto conn = Connection::open(entry.path, OpenOptions{.create = false}).value();
      ASSERT_TRUE(apply_database_key(conn, test_key(5)));
      ASSERT_TRUE(conn.exec("PRAGMA user_version = 62"));
    }
  }
}

}  // namespace
}  // namespace korvell::storage
