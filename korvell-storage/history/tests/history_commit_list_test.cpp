#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/history/desktop_commit.hpp"
#include "storage/history/commit_history.hpp"
#include "history_fixture.hpp"

namespace korvell::storage {
namespace {

using history_testing::memory_store;

class CommitList : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.emplace(memory_store());
    commit("c1", "Import 500 rows", CommitKind::ImportApplied, {"ta"});
    commit("c2", "Rename column", CommitKind::FieldRenamed, {"ta"});  // minor
    commit("c3", "Undo: Import", CommitKind::LocalUndo, {"tb", "ta"});
    commit("c4", "Apply sync", CommitKind::SyncApplied, {"ta"});  // machinery
    commit("c5", "Fifty% off", CommitKind::ManualEditBatch, {"tb"}, 1);
  }
  void commit(const std::string& id, const std::string& message, CommitKind kind, std::vector<std::string> tables,
              std::uint64_t cells = 0) {
    CommitRecord c;
    c.id = id;
    c.parent_id = head_;
    c.actor_id = "user_1";
    c.message = message;
    c.kind = kind;
    c.scope.table_ids = std::move(tables);
    c.summary.cells_updated = cells;
    c.created_at_utc_ms = 1000 + static_cast<std::int64_t>(id.back());
    c.short_id = "abc123" + std::string(1, id.back());
    auto tx = begin_write_transaction(store_->connection());
    ASSERT_TRUE(tx);
    auto ok = write_commit(store_->connection(), store_->workspace_id(), c);
    ASSERT_TRUE(ok) << ok.error().message();
    ASSERT_TRUE(tx->commit());
    head_ = id;
  }
  std::string ids(CommitFilter filter, std::uint64_t limit = 50, std::optional<std::string> cursor = {}) {
    auto page = query_commits(*store_, store_->workspace_id(), limit, cursor, std::move(filter));
    EXPECT_TRUE(page) << page.error().message();
    std::string out;
    for (const auto& item : page->items) out += item.id + " ";
    if (page->has_more) out += "+";
    return out;
  }
  std::optional<WorkspaceStore> store_;
  std::optional<std::string> head_;
};

TEST_F(CommitList, TiersSearchAndConditions) {
  CommitFilter minor;
  minor.include_minor = true;
  CommitFilter percent;
  percent.search = " 50% ";
  CommitFilter no_restore;
  no_restore.conditions = {{CommitDimension::ActionType, {"restore"}, true}};
  CommitFilter table_b;
  table_b.tables = {"tb"};
  CommitFilter ascending;
  ascending.ascending = true;
  struct Case {
    const char* name;
    CommitFilter filter;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"primary only", {}, "c5 c3 c1 "},       {"with minor", minor, "c5 c3 c2 c1 "},
      {"percent matches itself", percent, ""}, {"restore excluded", no_restore, "c5 c1 "},
      {"table b", table_b, "c5 c3 "},          {"ascending", ascending, "c1 c3 c5 "},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(ids(tc.filter), tc.expected);
  }
  CommitFilter fifty;
  fifty.search = "fifty%";
  EXPECT_EQ(ids(fifty), "c5 ");
}

TEST_F(CommitList, PagesByCursorAndLimits) {
  EXPECT_EQ(ids({}, 0), "+");
  auto first = query_commits(*store_, store_->workspace_id(), 2, std::nullopt, {});
  ASSERT_TRUE(first);
  ASSERT_EQ(first->next_cursor, "c3");
  EXPECT_EQ(ids({}, 2, first->next_cursor), "c1 ");
  CommitFilter by_actor;
  by_actor.sort = CommitSortKey::Actor;
  EXPECT_EQ(ids(by_actor, 1), "c5 +");
  EXPECT_EQ(ids(by_actor, 1, std::string("c5")), "c3 +");
  EXPECT_EQ(ids(by_actor, 5, std::string("c3")), "c1 ");

  auto stranger = query_commits(*store_, store_->workspace_id(), 5, std::string("nope"), {});
  ASSERT_FALSE(stranger);
  EXPECT_EQ(stranger.error(), ModelError(ModelError::InvalidValue{"commit cursor"}));
  CommitFilter range;
  range.since_utc_ms = 10;
  range.until_utc_ms = 5;
  auto bad = query_commits(*store_, store_->workspace_id(), 5, std::nullopt, range);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), ModelError(ModelError::InvalidValue{"commit time range"}));
}

}  // namespace
}  // namespace korvell::storage
