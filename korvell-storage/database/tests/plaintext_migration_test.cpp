#include "storage/database/migrations/plaintext_migration.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "storage/database/files/fault_injection.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/files/guarded_files.hpp"
#include "storage/database/workspace_opener.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class PlaintextMigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(projects());
    std::filesystem::permissions(projects(), std::filesystem::perms::owner_all);
  }
  void TearDown() override { disarm_faults(); }

  std::filesystem::path projects() const { return dir.path() / "projects"; }
  std::filesystem::path db() const { return projects() / "ws_1.sqlite3"; }
  std::filesystem::path backup() const { return plaintext_backup_path(db()); }
  std::filesystem::path converted() const { return replace_last_extension(db(), kConvertedExtension); }

  // No conversion or recovery file is left beside the database.
  void expect_only_the_database() {
    EXPECT_FALSE(entry_exists(backup()));
    EXPECT_FALSE(entry_exists(converted()));
    for (char slot : {'a', 'b', 'c'}) EXPECT_FALSE(entry_exists(recovery_copy_path(db(), slot).value()));
  }

  // An older unencrypted workspace database with one user table.
  void make_plain_workspace() {
    auto c = Connection::open(db());
    ASSERT_TRUE(run_schema_migrations(*c, 0, load_migration_manifest().value()));
    ASSERT_TRUE(c->exec("INSERT INTO storage_metadata VALUES ('marker', 'kept');"));
    ASSERT_TRUE(c->exec("PRAGMA journal_mode = DELETE;"));
  }

  std::string marker_after_open() {
    DatabaseKey key = test_key(1);
    auto store = open_workspace_database(db(), key);
    if (!store) return "open failed: " + store.error().message();
    auto v = store->connection().query_optional_text("SELECT value FROM storage_metadata WHERE key = 'marker'");
    return v && v->has_value() ? **v : "<missing>";
  }

  TempFolder dir;
};

TEST_F(PlaintextMigrationTest, ConvertsInPlaceKeepingTheVersion) {
  make_plain_database(db(), 37);
  std::filesystem::permissions(db(), static_cast<std::filesystem::perms>(0644));
  write_file(converted(), "left over by an earlier attempt");
  DatabaseKey key = test_key(1);
  ASSERT_TRUE(migrate_plaintext_database(db(), key));
  EXPECT_EQ(read_text_with_key(db(), key, "PRAGMA user_version"), "37");
  EXPECT_EQ(read_text_with_key(db(), key, "SELECT body FROM notes"), "kept");
  EXPECT_FALSE(read_file(db()).starts_with("SQLite format 3"));
  EXPECT_EQ(permission_bits(db()), 0600u);
  expect_only_the_database();
}

TEST_F(PlaintextMigrationTest, QuoteInTheFileNameIsDoubledInTheAttach) {
  auto quoted = projects() / "it's.sqlite3";
  make_plain_database(quoted, 3);
  DatabaseKey key = test_key(1);
  ASSERT_TRUE(migrate_plaintext_database(quoted, key));
  EXPECT_EQ(read_text_with_key(quoted, key, "SELECT body FROM notes"), "kept");
}

TEST_F(PlaintextMigrationTest, OpenerConvertsAnUnencryptedWorkspace) {
  make_plain_workspace();
  EXPECT_EQ(marker_after_open(), "kept");
  expect_only_the_database();
}

// A crash at each point of the conversion: the next open finishes or redoes
// the work and the data survives.
TEST_F(PlaintextMigrationTest, InterruptedConversionIsCompletedByTheNextOpen) {
  struct Case {
    const char* name;
    FaultPoint fault;
    bool database_present;
    bool backup_present;
  };
  const Case cases[] = {
      {"after export", FaultPoint::ConversionAfterExport, true, false},
      {"after moving the plaintext aside", FaultPoint::ConversionAfterMoveAside, false, true},
      {"after installing the encrypted file", FaultPoint::ConversionAfterInstall, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(projects());
    std::filesystem::create_directories(projects());
    std::filesystem::permissions(projects(), std::filesystem::perms::owner_all);
    make_plain_workspace();
    arm_fault(c.fault);
    DatabaseKey key = test_key(1);
    ASSERT_FALSE(open_workspace_database(db(), key).has_value());
    EXPECT_EQ(entry_exists(db()), c.database_present);
    EXPECT_EQ(entry_exists(backup()), c.backup_present);
    EXPECT_EQ(marker_after_open(), "kept");
    expect_only_the_database();
  }
}

TEST_F(PlaintextMigrationTest, RebuildUsesAFinishedRecoveryCopy) {
  make_plain_workspace();
  DatabaseKey key = test_key(1);
  ASSERT_TRUE(migrate_plaintext_database(db(), key));  // db() is now encrypted
  auto slot_a = recovery_copy_path(db(), 'a').value();
  std::filesystem::rename(db(), slot_a);
  make_plain_database(backup(), 1);  // the plaintext backup is never read when a copy is usable
  std::filesystem::permissions(backup(), static_cast<std::filesystem::perms>(0600));
  EXPECT_EQ(marker_after_open(), "kept");
  expect_only_the_database();
}

TEST_F(PlaintextMigrationTest, UnusableRecoveryCopyStaysAndTheBackupIsConverted) {
  make_plain_workspace();
  std::filesystem::rename(db(), backup());
  std::filesystem::permissions(backup(), static_cast<std::filesystem::perms>(0600));
  auto slot_a = recovery_copy_path(db(), 'a').value();
  write_file(slot_a, std::string(8192, 'z'));
  std::filesystem::permissions(slot_a, static_cast<std::filesystem::perms>(0600));
  EXPECT_EQ(marker_after_open(), "kept");
  EXPECT_FALSE(entry_exists(backup()));
  // The rebuild clears every recovery family at the end.
  EXPECT_FALSE(entry_exists(slot_a));
}

TEST_F(PlaintextMigrationTest, NoFreeRecoverySlotNeedsAPerson) {
  make_plain_workspace();
  std::filesystem::rename(db(), backup());
  for (char slot : {'a', 'b', 'c'}) {
    auto path = recovery_copy_path(db(), slot).value();
    write_file(path_with_suffix(path, "-shm"), "x");
  }
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), ModelError::Kind::StorageRecoveryRequired);
  EXPECT_TRUE(entry_exists(backup()));
}

TEST_F(PlaintextMigrationTest, DatabaseFailingItsCheckBesideABackupNeedsAPerson) {
  make_plain_workspace();
  auto plain_copy = projects() / "plain-copy";
  std::filesystem::copy_file(db(), plain_copy);
  DatabaseKey other = test_key(9);
  ASSERT_TRUE(migrate_plaintext_database(db(), other));  // encrypted under another workspace's key
  std::filesystem::rename(plain_copy, backup());
  std::filesystem::permissions(backup(), static_cast<std::filesystem::perms>(0600));
  std::string db_before = file_digest(db());
  std::string backup_before = file_digest(backup());
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), ModelError::Kind::StorageRecoveryRequired);
  EXPECT_EQ(file_digest(db()), db_before);
  EXPECT_EQ(file_digest(backup()), backup_before);
}

TEST_F(PlaintextMigrationTest, MigrationLockRefusesForeignOrHeldLockFiles) {
  auto lock_path = path_with_suffix(db(), kMigrationLockSuffix);
  write_file(lock_path, "");
  std::filesystem::permissions(lock_path, static_cast<std::filesystem::perms>(0644));
  auto refused = take_migration_lock(db());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::StorageRecoveryRequired);

  std::filesystem::permissions(lock_path, static_cast<std::filesystem::perms>(0600));
  auto held = take_migration_lock(db());
  ASSERT_TRUE(held.has_value());
  // Another open file description is kept out for the full wait.
  auto waited = take_migration_lock(db());
  ASSERT_FALSE(waited.has_value());
  EXPECT_EQ(waited.error().kind(), ModelError::Kind::StorageFailed);
}

TEST_F(PlaintextMigrationTest, CopyDatabaseFileNeverOverwrites) {
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key);
  ASSERT_TRUE(store.has_value());
  auto target = projects() / "copy.sqlite3";
  ASSERT_TRUE(copy_database_file(*store, target));
  DatabaseKey same = test_key(1);
  EXPECT_EQ(read_text_with_key(target, same, "PRAGMA user_version"), "62");
  write_file(target, "mine");
  EXPECT_FALSE(copy_database_file(*store, target).has_value());
  EXPECT_EQ(read_file(target), "mine");
}

}  // namespace
}  // namespace korvell::storage
