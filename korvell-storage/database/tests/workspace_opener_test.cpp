#include "storage/database/workspace_opener.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "storage/database/files/fault_injection.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/migrations/pre_migration_backup.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class WorkspaceOpenerTest : public ::testing::Test {
 protected:
  std::filesystem::path db() const { return dir.path() / "projects" / "ws_1.sqlite3"; }

  WorkspaceStore open_ok(std::uint8_t seed = 1) {
    DatabaseKey key = test_key(seed);
    auto store = open_workspace_database(db(), key);
    EXPECT_TRUE(store.has_value()) << store.error().message();
    return std::move(*store);
  }

  // A database one version behind: the last step's table dropped, version 61.
  void make_database_at_61() {
    auto store = open_ok();
    ASSERT_TRUE(store.connection().exec("DROP TABLE agent_browser_cookies; PRAGMA user_version = 61;"));
    ASSERT_TRUE(store.connection().exec("INSERT INTO storage_metadata (key, value) VALUES ('marker', 'before');"));
  }

  std::vector<std::filesystem::path> pre_migration_copies() const {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(db().parent_path())) {
      if (e.path().filename().native().find(".pre-migration.") != std::string::npos) found.push_back(e.path());
    }
    return found;
  }

  void TearDown() override { disarm_faults(); }

  TempFolder dir;
};

TEST_F(WorkspaceOpenerTest, NewFileGetsTheFullSchemaAndOneWorkspace) {
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_TRUE(key.is_zero());
  EXPECT_EQ(read_schema_version(store->connection()).value_or(0), 62u);
  const std::string& id = store->workspace_id();
  ASSERT_EQ(id.size(), 35u);
  EXPECT_TRUE(id.starts_with("ws_"));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 3), std::string::npos);
  EXPECT_EQ(store->connection().query_optional_text("SELECT name FROM workspaces").value(),
            std::optional<std::string>("My Workspace"));
  EXPECT_TRUE(pre_migration_copies().empty());
  EXPECT_EQ(permission_bits(db().parent_path()), 0700u);
  // Encrypted on disk: no plaintext SQLite header.
  EXPECT_FALSE(read_file(db()).starts_with("SQLite format 3"));
}

TEST_F(WorkspaceOpenerTest, ReopeningGivesTheEarliestWorkspaceRow) {
  std::string first;
  {
    auto store = open_ok();
    first = store.workspace_id();
    ASSERT_TRUE(store.connection().exec(
        "INSERT INTO workspaces (id, name, instance_id, created_at_utc_ms) VALUES ('ws_later', 'Later', NULL, "
        "9223372036854775000)"));
  }
  EXPECT_EQ(open_ok().workspace_id(), first);
}

TEST_F(WorkspaceOpenerTest, KeyedStoreRunsTheFormulaDateFunctions) {
  { auto created = open_ok(); }
  auto store = open_ok();
  EXPECT_EQ(store.connection().query_int64("SELECT korvell_date_part(86400000 * 40, 'month')").value_or(0), 2);
}

TEST_F(WorkspaceOpenerTest, RefusedFilesAreLeftUntouched) {
  { auto store = open_ok(1); }
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::uint8_t key_seed;
    ModelError::Kind expected;
  };
  std::vector<Case> cases = {
      {"wrong key", [] {}, 2, ModelError::Kind::StorageFailed},
      {"newer schema",
       [&] {
         DatabaseKey key = test_key(1);
         auto c = Connection::open(db());
         ASSERT_TRUE(apply_database_key(*c, key));
         ASSERT_TRUE(c->exec("PRAGMA user_version = 63;"));
       },
       1, ModelError::Kind::SchemaTooNew},
      {"not a database", [&] { write_file(db(), std::string(4096, 'x')); }, 1, ModelError::Kind::StorageFailed},
      {"short file", [&] { write_file(db(), "SQLite"); }, 1, ModelError::Kind::StorageFailed},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    std::filesystem::remove(path_with_suffix(db(), "-wal"));
    std::filesystem::remove(path_with_suffix(db(), "-shm"));
    std::string before = file_digest(db());
    DatabaseKey key = test_key(c.key_seed);
    auto store = open_workspace_database(db(), key);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind(), c.expected);
    EXPECT_EQ(file_digest(db()), before);
    EXPECT_TRUE(key.is_zero());
    EXPECT_TRUE(pre_migration_copies().empty());
  }
}

// SQLite would take the shortest of these for an empty database and write a
// new workspace over it; only a missing file is created.
TEST_F(WorkspaceOpenerTest, FilesTooShortForADatabaseAreRefusedAndKept) {
  std::filesystem::create_directories(db().parent_path());
  std::filesystem::permissions(db().parent_path(), std::filesystem::perms::owner_all);
  for (std::size_t length : {0u, 1u, 2u, 15u}) {
    SCOPED_TRACE(length);
    const std::string bytes(length, '\0');
    write_file(db(), bytes);
    DatabaseKey key = test_key(1);
    auto store = open_workspace_database(db(), key);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error(), ModelError(ModelError::StorageFailed{}));
    EXPECT_EQ(read_file(db()), bytes);
    EXPECT_FALSE(entry_exists(path_with_suffix(db(), "-wal")));
    EXPECT_FALSE(entry_exists(path_with_suffix(db(), "-shm")));
    EXPECT_TRUE(key.is_zero());
  }
}

TEST_F(WorkspaceOpenerTest, NewerSchemaNamesBothVersions) {
  {
    auto store = open_ok();
    ASSERT_TRUE(store.connection().exec("PRAGMA user_version = 63;"));
  }
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), ModelError(ModelError::SchemaTooNew{63, 62}));
  EXPECT_EQ(store.error().message(), "database schema version 63 is newer than this app supports (max 62)");
}

TEST_F(WorkspaceOpenerTest, DatabaseBehindIsBackedUpMigratedAndTheCopyRemoved) {
  make_database_at_61();
  auto store = open_ok();
  EXPECT_EQ(read_schema_version(store.connection()).value_or(0), 62u);
  EXPECT_TRUE(store.connection().query_int64("SELECT COUNT(*) FROM agent_browser_cookies").has_value());
  EXPECT_TRUE(pre_migration_copies().empty());
}

TEST_F(WorkspaceOpenerTest, FailedMigrationPutsTheBackupBack) {
  make_database_at_61();
  auto steps = load_migration_manifest().value();
  steps.back().sql = "CREATE TABLE agent_browser_cookies (;";
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key, OpenOverrides{steps});
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), ModelError::Kind::StorageFailed);
  EXPECT_FALSE(entry_exists(path_with_suffix(db(), "-wal")));
  EXPECT_FALSE(entry_exists(path_with_suffix(db(), "-shm")));
  EXPECT_TRUE(pre_migration_copies().empty());
  // The copy is back: same version and content as before the open.
  DatabaseKey check = test_key(1);
  EXPECT_EQ(read_text_with_key(db(), check, "PRAGMA user_version"), "61");
  EXPECT_EQ(read_text_with_key(db(), check, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'agent_browser_cookies'"),
            "0");
  // The next open with the real steps completes the migration.
  auto reopened = open_ok();
  EXPECT_EQ(read_schema_version(reopened.connection()).value_or(0), 62u);
  EXPECT_EQ(
      reopened.connection().query_optional_text("SELECT value FROM storage_metadata WHERE key = 'marker'").value(),
      std::optional<std::string>("before"));
}

TEST_F(WorkspaceOpenerTest, CrashAfterTheBackupLeavesTheDatabaseOpenable) {
  make_database_at_61();
  arm_fault(FaultPoint::MigrationAfterBackup);
  DatabaseKey key = test_key(1);
  ASSERT_FALSE(open_workspace_database(db(), key).has_value());
  ASSERT_EQ(pre_migration_copies().size(), 1u);
  auto store = open_ok();
  EXPECT_EQ(read_schema_version(store.connection()).value_or(0), 62u);
  // The copy of the interrupted attempt stays for a person to look at.
  EXPECT_EQ(pre_migration_copies().size(), 1u);
}

TEST_F(WorkspaceOpenerTest, MissingDatabaseIsRecoveredFromItsOnlyBackup) {
  std::string workspace;
  {
    auto store = open_ok();
    workspace = store.workspace_id();
  }
  std::filesystem::remove(path_with_suffix(db(), "-wal"));
  std::filesystem::remove(path_with_suffix(db(), "-shm"));
  auto backup = pre_migration_backup_path(db(), 1700000000000, 4242);
  std::filesystem::rename(db(), backup);
  EXPECT_EQ(open_ok().workspace_id(), workspace);
  EXPECT_FALSE(entry_exists(backup));
}

TEST_F(WorkspaceOpenerTest, TwoBackupsBesideAMissingDatabaseNeedAPerson) {
  { auto store = open_ok(); }
  std::filesystem::remove(path_with_suffix(db(), "-wal"));
  std::filesystem::remove(path_with_suffix(db(), "-shm"));
  auto first = pre_migration_backup_path(db(), 1, 1);
  auto second = pre_migration_backup_path(db(), 2, 1);
  std::filesystem::copy_file(db(), first);
  std::filesystem::rename(db(), second);
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), ModelError::Kind::StorageRecoveryRequired);
  EXPECT_TRUE(entry_exists(first));
  EXPECT_TRUE(entry_exists(second));
  EXPECT_FALSE(entry_exists(db()));
}

TEST_F(WorkspaceOpenerTest, KeyIsWipedWhenTheFolderProbeFails) {
  auto projects = dir.path() / "projects";
  std::filesystem::create_directories(projects);
  std::filesystem::permissions(projects, static_cast<std::filesystem::perms>(0775));
  DatabaseKey key = test_key(1);
  auto store = open_workspace_database(db(), key);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), ModelError::Kind::StorageFailed);
  EXPECT_TRUE(key.is_zero());
}

TEST_F(WorkspaceOpenerTest, InMemoryStoreHasTheSchemaAndNoKey) {
  auto store = open_in_memory_workspace_store();
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_FALSE(store->database_key().has_value());
  EXPECT_EQ(read_schema_version(store->connection()).value_or(0), 62u);
  EXPECT_EQ(store->connection().query_int64("SELECT COUNT(*) FROM workspaces").value_or(0), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(WorkspaceOpenerTest, ReopenNeedsAHeldDescriptorAndTheSameFile) {
  auto store = open_ok();
  auto refused = reopen_workspace_store(store);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::StorageFailed);

  int fd = ::open(db().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  store.set_held_descriptor(fd);
  auto second = reopen_workspace_store(store);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(second->workspace_id(), store.workspace_id());
  EXPECT_NE(second->held_descriptor(), store.held_descriptor());

  // A file swapped in under the same name is refused.
  auto copy = dir.path() / "projects" / "copy.sqlite3";
  std::filesystem::copy_file(db(), copy);
  std::filesystem::rename(copy, db());
  EXPECT_FALSE(reopen_workspace_store(store).has_value());
}

TEST_F(WorkspaceOpenerTest, HeldFileOpensOnlyWhileItIsTheSameFile) {
  std::filesystem::create_directories(db().parent_path());
  std::filesystem::permissions(db().parent_path(), std::filesystem::perms::owner_all);
  int fd = ::open(db().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  DatabaseKey key = test_key(4);
  auto store = open_held_workspace_database(db(), key, fd);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_EQ(store->held_descriptor(), -1);
  EXPECT_FALSE(key.is_zero());  // borrowed, not taken over
  EXPECT_EQ(read_schema_version(store->connection()).value_or(0), 62u);

  int other = ::open((dir.path() / "other").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  auto refused = open_held_workspace_database(db(), key, other);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::StorageFailed);
  ::close(other);
  ::close(fd);
}

TEST_F(WorkspaceOpenerTest, TableStatsAreRepairedOnOpen) {
  {
    auto store = open_ok();
    ASSERT_TRUE(
        store.connection().exec("INSERT INTO local_tables VALUES ('t1', 'w', 'T', 1, 1);"
                                "INSERT INTO local_records VALUES ('r1', 't1', 0, 1, 1), ('r2', 't1', 5, 1, 1);"
                                "INSERT INTO local_table_stats VALUES ('t1', 0, 1, 1);"));
  }
  auto store = open_ok();
  auto stmt = store.connection().prepare("SELECT record_count, next_position FROM local_table_stats");
  ASSERT_TRUE(stmt->step().value_or(false));
  EXPECT_EQ(stmt->column_int64(0), 2);
  EXPECT_EQ(stmt->column_int64(1), 6);
}

}  // namespace
}  // namespace korvell::storage
