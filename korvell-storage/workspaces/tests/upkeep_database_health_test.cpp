#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "storage/database/database_health.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class DatabaseHealthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = fresh_held_store(dir / "projects" / "ws_h.sqlite3", test_key(7));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    store.emplace(std::move(*made));
  }
  std::int64_t free_pages() { return store->connection().query_int64("PRAGMA freelist_count").value(); }
  // Fills `rows` pages and frees `freed` of them.
  void make_free_pages(int rows, int freed) {
    ASSERT_TRUE(store->connection().exec("CREATE TABLE filler (b BLOB)"));
    ASSERT_TRUE(store->connection().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                         std::to_string(rows) + ") INSERT INTO filler SELECT zeroblob(3500) FROM n"));
    ASSERT_TRUE(store->connection().exec("DELETE FROM filler WHERE rowid <= " + std::to_string(freed)));
  }

  TempFolder dir;
  std::optional<WorkspaceStore> store;
};

TEST_F(DatabaseHealthTest, StatsGroupTheBytesByTheirTables) {
  ASSERT_TRUE(store->connection().exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  std::filesystem::remove(path_with_suffix(store->path(), "-wal"));
  auto stats = collect_storage_stats(*store);
  ASSERT_TRUE(stats.has_value()) << stats.error().message();
  EXPECT_EQ(stats->wal_bytes, 0);
  EXPECT_GT(stats->db_bytes, 0);
  EXPECT_GT(stats->allocated_bytes, 0);
  // Every table and index keeps at least its root page.
  const std::int64_t page = store->connection().query_int64("PRAGMA page_size").value();
  EXPECT_GE(stats->history_bytes, 4 * page);
  EXPECT_GE(stats->search_index_bytes, page);
  EXPECT_GE(stats->agent_events_bytes, 2 * page);
  EXPECT_GE(stats->idempotency_bytes, 2 * page);
  EXPECT_EQ(stats->record_count, 0);
  EXPECT_EQ(stats->table_count, 0);
}

TEST_F(DatabaseHealthTest, QuickCheckOfAHealthyFile) { EXPECT_TRUE(quick_check_ok(*store).value()); }

TEST_F(DatabaseHealthTest, SmallFreeListsAreLeftAlone) {
  make_free_pages(3000, 1500);
  const auto before = free_pages();
  ASSERT_GT(before, 1000);
  EXPECT_EQ(reclaim_free_pages(*store, 1024).value(), 0u);
  EXPECT_EQ(free_pages(), before);
}

TEST_F(DatabaseHealthTest, LargeFreeListsShrinkByTheBudget) {
  make_free_pages(6000, 5000);
  const auto before = free_pages();
  ASSERT_GT(before, 2048);
  EXPECT_EQ(reclaim_free_pages(*store, 1024).value(), 1024u);
  EXPECT_EQ(free_pages(), before - 1024);
  EXPECT_EQ(reclaim_free_pages(*store, 1500).value(), 1500u);
}

TEST_F(DatabaseHealthTest, TruncationDoesNotWaitForAnOlderReader) {
  ASSERT_TRUE(store->connection().exec("INSERT INTO storage_metadata (key, value) VALUES ('a', '1')"));
  auto reader = Connection::open(store->path(), OpenOptions{.create = false}).value();
  ASSERT_TRUE(apply_database_key(reader, test_key(7)));
  ASSERT_TRUE(reader.exec("BEGIN"));
  ASSERT_TRUE(reader.query_int64("SELECT COUNT(*) FROM storage_metadata"));
  ASSERT_TRUE(store->connection().exec("INSERT INTO storage_metadata (key, value) VALUES ('b', '1')"));
  EXPECT_FALSE(truncate_wal(*store).value());
  ASSERT_TRUE(reader.exec("COMMIT"));
  EXPECT_TRUE(truncate_wal(*store).value());
  struct stat st {};
  ASSERT_EQ(::stat(path_with_suffix(store->path(), "-wal").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

}  // namespace
}  // namespace korvell::storage
