// The cell index kept by the table cell writer must equal one rebuilt from the
// stored values after any mix of writes, clears, deletions and rollbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_test_tables.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/rows/cell_writer.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "storage/tables/table_creation.hpp"

namespace korvell::storage {
namespace {

using namespace testing;
using model::CellValue;

class SearchCellWriterUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    auto plan = plan_new_table(store, std::string("People"));
    ASSERT_TRUE(plan) << plan.error().message();
    plan->fields = {text_field("f_name"), text_field("f_size", model::FieldType::Number{}),
                    text_field("f_doc", model::FieldType::Json{})};
    table_id = plan->id;
    auto commit = commit_for("Create table", CommitKind::TableCreated);
    ASSERT_TRUE(create_table(store, store.workspace_id(), *plan, commit));
    ASSERT_TRUE(store.write([&]() -> Result<void> {
      for (int i = 0; i < 4; ++i) {
        if (auto ok = ensure_record_row(store, "r" + std::to_string(i), table_id, i, 1, true); !ok) return ok;
      }
      return {};
    }));
  }

  CommitRecord commit_for(const char* message, CommitKind kind) {
    CommitScope scope;
    scope.table_ids = {table_id};
    auto commit = prepare_change(store, ChangeSpec{message, kind, scope, {}, ChangeOrigin::User, RestorePoint::Skip});
    if (!commit) throw std::runtime_error("commit: " + commit.error().message());
    return *commit;
  }

  Result<std::size_t> write(const std::vector<CellWrite>& cells) {
    return write_cells(store, store.workspace_id(), table_id, cells, commit_for("Edit", CommitKind::ManualEditBatch),
                       std::nullopt, ComputedCells::Refuse);
  }

  void expect_index_exact(const char* step) {
    SCOPED_TRACE(step);
    auto kept = index_terms(store);
    rebuild_index(store);
    EXPECT_EQ(kept, index_terms(store));
  }

  bool has_member(const std::string& record, const std::string& field) {
    auto stmt = store.connection().prepare(
        "SELECT json_type(fields, '$.\"' || ?2 || '\"') IS NOT NULL FROM local_record_data WHERE record_id = ?1");
    EXPECT_TRUE(stmt && stmt->bind(1, std::string_view(record)) && stmt->bind(2, std::string_view(field)));
    return *stmt->step() && stmt->column_int64(0) != 0;
  }

  WorkspaceStore store = search_store();
  std::string table_id;
};

TEST_F(SearchCellWriterUpkeep, MixedWritesThroughTheCellWriterKeepTheIndexExact) {
  const std::string long_name(3000, 'q');
  const std::string large_doc = R"({"items":")" + std::string(600, 'z') + R"("})";
  ASSERT_TRUE(write({{"r0", "f_name", CellValue::text("Alpha Corp")},
                     {"r0", "f_size", CellValue::number(42)},
                     {"r1", "f_name", CellValue::text(long_name)},
                     {"r1", "f_doc", CellValue::json(R"({"city":"Oslo","tags":[1,null]})")},
                     {"r2", "f_doc", CellValue::json(large_doc)},
                     {"r3", "f_name", CellValue::text("Beta Labs")}}));
  expect_index_exact("first values");
  EXPECT_EQ(cells_with(store, "alp").size(), 1u);
  EXPECT_EQ(cells_with(store, "osl").size(), 1u);
  EXPECT_TRUE(cells_with(store, "zzz").empty());  // large JSON is not indexed

  ASSERT_TRUE(write({{"r0", "f_name", CellValue::text("Alphabet Inc")},
                     {"r0", "f_size", CellValue::number(42)},  // unchanged
                     {"r1", "f_doc", CellValue::json(R"({"town":"Bergen"})")},
                     {"r2", "f_name", CellValue::text("Gamma")},
                     {"r3", "f_name", CellValue::null()}}));
  expect_index_exact("overwrites and a clear");
  EXPECT_TRUE(cells_with(store, "osl").empty());  // the old object is replaced, not merged
  EXPECT_TRUE(cells_with(store, "lab").empty());
  EXPECT_FALSE(has_member("r3", "f_name"));  // a cleared cell leaves no member behind

  auto before = index_terms(store);
  {
    auto tx = store.begin_write();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(write({{"r0", "f_name", CellValue::text("Zulu")}, {"r2", "f_name", CellValue::null()}}));
    EXPECT_FALSE(cells_with(store, "zul").empty());
    tx->rollback();
  }
  EXPECT_EQ(index_terms(store), before);
  EXPECT_TRUE(cells_with(store, "zul").empty());
  EXPECT_FALSE(cells_with(store, "gam").empty());

  auto deleted = delete_rows(store, table_id, {"r2"});
  ASSERT_TRUE(deleted) << deleted.error().message();
  EXPECT_TRUE(cells_with(store, "gam").empty());
  expect_index_exact("after a deletion");
}

TEST_F(SearchCellWriterUpkeep, RefusedBatchLeavesTheIndexAsItWas) {
  ASSERT_TRUE(write({{"r0", "f_name", CellValue::text("Kept")}}));
  auto before = index_terms(store);
  auto refused = write({{"r0", "f_name", CellValue::text("Lost")}, {"gone", "f_name", CellValue::text("Lost")}});
  EXPECT_FALSE(refused);
  EXPECT_EQ(index_terms(store), before);
  EXPECT_TRUE(cells_with(store, "los").empty());
  expect_index_exact("after the refusal");
}

}  // namespace
}  // namespace korvell::storage
