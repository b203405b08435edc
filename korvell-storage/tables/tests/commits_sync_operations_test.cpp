#include <gtest/gtest.h>

#include "storage/history/sync/sync_operations.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using testing::count_rows;
using testing::memory_store;
using testing::text_of;

CommitRecord sample_commit() {
  CommitRecord c;
  c.id = "desktop_1_2_00000000000000000003";
  c.actor_id = "local";
  c.created_at_utc_ms = 5;
  return c;
}

TEST(SyncBuilders, DeleteRecordsComeInChunksOf100) {
  std::vector<std::string> ids;
  for (int i = 0; i < 250; ++i) ids.push_back("r" + std::to_string(i));
  auto ops = chunk_record_operations("ws", sample_commit(), "t", ids);
  ASSERT_EQ(ops.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& op : ops) {
    sizes.push_back(std::get<SyncOperationPayload::DeleteRecords>(op.payload.kind).record_ids.size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
  EXPECT_TRUE(chunk_record_operations("ws", sample_commit(), "t", {}).empty());
}

TEST(SyncBuilders, CellOperationsSplitUnderThePayloadLimit) {
  std::map<std::string, CellValue> one{{"f", CellValue::text("x")}};
  EXPECT_EQ(cell_sync_operations("ws", sample_commit(), "t", "r", one)->size(), 1u);
  EXPECT_TRUE(cell_sync_operations("ws", sample_commit(), "t", "r", {})->empty());
  std::map<std::string, CellValue> big;
  for (int i = 0; i < 6; ++i) big.emplace("f" + std::to_string(i), CellValue::text(std::string(100'000, 'a')));
  auto ops = cell_sync_operations("ws", sample_commit(), "t", "r", big);
  ASSERT_TRUE(ops);
  EXPECT_GT(ops->size(), 1u);
  std::size_t cells = 0;
  for (const auto& op : *ops) {
    auto json = sync_operation_json(op);
    ASSERT_TRUE(json);
    EXPECT_LT(json->size(), kSyncPayloadLimitBytes + 1024);
    cells += std::get<SyncOperationPayload::UpsertCells>(op.payload.kind).cells.size();
  }
  EXPECT_EQ(cells, 6u);
}

TEST(SyncQueue, ChainContinuesFromTheOutboxAndCloudHead) {
  auto store = memory_store();
  testing::bind_cloud(store);
  ASSERT_TRUE(run_sql(store.connection(), "UPDATE sync_workspace_state SET cloud_head_operation_id = 'cloud_op_9'"));
  auto plan = testing::make_table(store, "T");
  EXPECT_EQ(text_of(store, "SELECT payload_json ->> '$.parent_commit_id' FROM sync_outbox ORDER BY rowid LIMIT 1"),
            "cloud_op_9");
  auto last = text_of(store, "SELECT id FROM sync_outbox ORDER BY rowid DESC LIMIT 1");
  // A row without values queues nothing; with values only upsert_cells.
  auto before = count_rows(store, "SELECT COUNT(*) FROM sync_outbox");
  ASSERT_TRUE(add_row(store, plan.id, {}));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM sync_outbox"), before);
  ASSERT_TRUE(add_row(store, plan.id, {{plan.fields[0].id, CellValue::text("v")}}));
  EXPECT_EQ(testing::outbox_kinds(store).back(), "upsert_cells");
  EXPECT_EQ(text_of(store, "SELECT payload_json ->> '$.parent_commit_id' FROM sync_outbox ORDER BY rowid DESC LIMIT 1"),
            last);
}

TEST(SyncQueue, BindingThatNoLongerMatchesIsRefused) {
  auto store = memory_store();
  testing::bind_cloud(store);
  SyncBinding stale{"another_ws", DataMode::CloudPrimary};
  EXPECT_EQ(enqueue_sync_operations(store, {}, "c1", stale).error(), ModelError(ModelError::AuthorizationRevoked{}));
}

}  // namespace
}  // namespace korvell::storage
