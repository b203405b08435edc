#include "storage/database/migrations/pre_migration_backup.hpp"

#include <gtest/gtest.h>

#include "storage/database/workspace_opener.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

TEST(PreMigrationBackup, Names) {
  EXPECT_EQ(pre_migration_backup_path("/d/projects/ws_1.sqlite3", 1700000000000, 4242),
            std::filesystem::path("/d/projects/ws_1.pre-migration.1700000000000-4242.sqlite3"));
  EXPECT_EQ(pre_migration_backup_path("local.sqlite3", 5, 1),
            std::filesystem::path("./local.pre-migration.5-1.sqlite3"));
  EXPECT_EQ(pre_migration_backup_path("/d/\xff\xfe.sqlite3", 5, 1),
            std::filesystem::path("/d/project.pre-migration.5-1.sqlite3"));
}

TEST(PreMigrationBackup, EncryptedCopyNeedsTheKeyAndKeepsTheVersion) {
  TempFolder dir;
  auto db = dir.path() / "projects" / "it's.sqlite3";
  DatabaseKey key = test_key(5);
  auto store = open_workspace_database(db, key);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  auto backup = create_pre_migration_backup(*store);
  ASSERT_TRUE(backup.has_value()) << backup.error().message();
  EXPECT_EQ(permission_bits(*backup), 0600u);
  EXPECT_EQ(read_text_with_key(*backup, test_key(5), "PRAGMA user_version"), "62");
  EXPECT_EQ(read_text_with_key(*backup, test_key(5), "SELECT name FROM workspaces"), "My Workspace");
  EXPECT_EQ(read_text_with_key(*backup, test_key(6), "SELECT name FROM workspaces"), "<no value>");
}

TEST(PreMigrationBackup, PlainStoreIsCopiedPageByPage) {
  TempFolder dir;
  auto db = dir.path() / "plain.sqlite3";
  auto c = Connection::open(db);
  ASSERT_TRUE(c->exec("CREATE TABLE t (x); INSERT INTO t VALUES (42); PRAGMA user_version = 9;"));
  WorkspaceStore store(db, std::move(*c), std::nullopt);
  auto backup = create_pre_migration_backup(store);
  ASSERT_TRUE(backup.has_value());
  auto copy = Connection::open(*backup);
  EXPECT_EQ(copy->query_int64("SELECT x FROM t").value_or(0), 42);
  EXPECT_EQ(copy->query_int64("PRAGMA user_version").value_or(0), 9);
}

}  // namespace
}  // namespace korvell::storage
