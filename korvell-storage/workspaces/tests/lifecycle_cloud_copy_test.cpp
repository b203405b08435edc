#include <gtest/gtest.h>

#include <chrono>

#include "cloud_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;
using std::chrono::hours;

class CloudCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_private_folder(projects());
    entry.id = "ws_copy";
    entry.path = projects() / "ws_copy.sqlite3";
  }
  std::filesystem::path projects() const { return dir.path() / "projects"; }
  Result<WorkspaceStore> create(const KeySource& source) {
    return create_cloud_copy_database(entry.path, source, scope);
  }

  TempFolder dir;
  WorkspaceEntry entry;
  NativeCloudScope scope = test_scope();
};

TEST_F(CloudCopyTest, CreatesAServedCopyUnderItsOwnKeySlot) {
  std::string asked;
  KeySource source{9,
                   [&](std::uint64_t context, std::string_view slot) -> Result<DatabaseKey> {
                     EXPECT_EQ(context, 9u);
                     asked = slot;
                     return test_key(1);
                   },
                   entry};
  auto store = create(source);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_EQ(asked, "workspace-data-key-v1.ws_copy");
  EXPECT_EQ(store->workspace_id(), "cloud_ws_1");
  EXPECT_EQ(active_native_cloud_scope(*store).value(), std::optional(scope));
  EXPECT_EQ(permission_bits(entry.path), 0600u);
  EXPECT_TRUE(verify_database_file(*store));
}

TEST_F(CloudCopyTest, AnyFileOfTheWorkspaceStopsTheCreation) {
  for (std::string leftover : {"ws_copy.sqlite3", "ws_copy.sqlite3-wal", "ws_copy.pre-migration.1-2.sqlite3",
                               "ws_copy.recovery-a.sqlite3", "ws_copy.sqlite3.encrypted-tmp"}) {
    write_file(projects() / leftover, "");
    auto r = create(fixed_key_source(entry, test_key(1)));
    ASSERT_FALSE(r.has_value()) << leftover;
    EXPECT_TRUE(r.error().is<ModelError::StorageFailed>()) << leftover;
    if (leftover != "ws_copy.sqlite3") {
      EXPECT_FALSE(entry_exists(entry.path)) << leftover;
    }
    std::filesystem::remove(projects() / leftover);
  }
  // The lock file is not a file of the workspace.
  write_file(projects() / "ws_copy.sqlite3.migration-lock", "");
  ::chmod((projects() / "ws_copy.sqlite3.migration-lock").c_str(), 0600);
  EXPECT_TRUE(create(fixed_key_source(entry, test_key(1))).has_value());
}

TEST_F(CloudCopyTest, FolderOpenToOthersIsRefusedBeforeTheLock) {
  ::chmod(projects().c_str(), 0755);
  EXPECT_TRUE(create(fixed_key_source(entry, test_key(1))).error().is<ModelError::StorageFailed>());
  EXPECT_FALSE(entry_exists(projects() / "ws_copy.sqlite3.migration-lock"));
  EXPECT_FALSE(entry_exists(entry.path));
}

TEST_F(CloudCopyTest, FailingKeySourceLeavesTheEmptyFileAndARetryStops) {
  KeySource failing{1, [](std::uint64_t, std::string_view) -> Result<DatabaseKey> { return invalid_value("key"); },
                    entry};
  EXPECT_EQ(create(failing).error().message(), "invalid key");
  EXPECT_TRUE(entry_exists(entry.path));
  EXPECT_TRUE(create(fixed_key_source(entry, test_key(1))).error().is<ModelError::StorageFailed>());
  auto bad = scope;
  bad.route_epoch = 0;
  EXPECT_EQ(create_cloud_copy_database(projects() / "other.sqlite3", fixed_key_source(entry, test_key(1)), bad)
                .error()
                .message(),
            "invalid invalid native cloud scope");
}

class RetiredCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = fresh_held_store(projects() / "ws_a.sqlite3", test_key(2));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    store.emplace(std::move(*made));
    ASSERT_TRUE(copy_database_file(*store, copy()));
    write_file(path_with_suffix(copy(), "-wal"), "");
  }
  std::filesystem::path projects() const { return dir.path() / "projects"; }
  std::filesystem::path copy() const { return projects() / "local.sqlite3.migrated.2"; }
  std::filesystem::path counter() const { return path_with_suffix(copy(), ".opens"); }
  void prune(std::chrono::hours age) {
    prune_retired_copies(projects(), *store, std::chrono::system_clock::now() + age);
  }

  TempFolder dir;
  std::optional<WorkspaceStore> store;
};

TEST_F(RetiredCopyTest, OldCopyGoesAtItsFifthCountedOpen) {
  for (int open = 1; open <= 4; ++open) {
    prune(hours(24 * 20));
    ASSERT_TRUE(entry_exists(copy())) << open;
    EXPECT_EQ(read_file(counter()), std::to_string(open));
  }
  prune(hours(24 * 20));
  EXPECT_FALSE(entry_exists(copy()));
  EXPECT_FALSE(entry_exists(path_with_suffix(copy(), "-wal")));
  EXPECT_FALSE(entry_exists(counter()));
}

TEST_F(RetiredCopyTest, YoungCopiesAndUnreadableCountersAreKept) {
  write_file(counter(), "9");
  prune(hours(24 * 13));
  EXPECT_EQ(read_file(counter()), "10");
  EXPECT_TRUE(entry_exists(copy()));

  struct Case {
    std::string stored;
    std::string next;
  };
  for (const auto& c : std::vector<Case>{
           {"abc", "1"}, {" +7\n", "8"}, {"-1", "1"}, {"+", "1"}, {"4294967295", "4294967295"}, {"4294967296", "1"}}) {
    write_file(counter(), c.stored);
    prune(hours(0));
    EXPECT_EQ(read_file(counter()), c.next) << c.stored;
  }
}

TEST_F(RetiredCopyTest, CopiesOfOtherWorkspacesAreNeverCounted) {
  auto other = projects() / "local.sqlite3.migrated.3";
  {
    auto stranger = fresh_held_store(projects() / "stranger.sqlite3", test_key(2)).value();
    ASSERT_TRUE(copy_database_file(stranger, other));
  }
  auto wrong_key = projects() / "local.sqlite3.migrated.4";
  {
    auto stranger = fresh_held_store(projects() / "keyed.sqlite3", test_key(3)).value();
    ASSERT_TRUE(copy_database_file(stranger, wrong_key));
  }
  for (int i = 0; i < 6; ++i) prune(hours(24 * 30));
  EXPECT_TRUE(entry_exists(other));
  EXPECT_TRUE(entry_exists(wrong_key));
  EXPECT_FALSE(entry_exists(path_with_suffix(other, ".opens")));
  EXPECT_FALSE(entry_exists(path_with_suffix(wrong_key, ".opens")));
}

}  // namespace
}  // namespace korvell::storage
