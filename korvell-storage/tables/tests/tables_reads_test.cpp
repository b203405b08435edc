#include <gtest/gtest.h>

#include "model/filter_spec.hpp"
#include "storage/tables/reads/table_reads.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using testing::count_rows;
using testing::memory_store;

model::FilterSpec text_equals(const std::string& field_id, const std::string& text) {
  model::FilterSpec spec;
  model::FilterCondition condition;
  condition.field_id = field_id;
  condition.op = model::FilterOperator::Is;
  condition.value = model::FilterValue(model::FilterValue::Text{text});
  spec.root.items.push_back(condition);
  return spec;
}

class ReadTable : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ = testing::make_table(store_, "People",
                                {testing::field("f_kind", "Kind"), testing::field("f_num", "Num", FieldType::Number{}),
                                 testing::field("f_tag", "Tag")});
    auto add = [&](const std::string& kind, const std::string& tag) {
      std::vector<std::pair<std::string, CellValue>> values{{"f_tag", CellValue::text(tag)}};
      if (!kind.empty()) values.emplace_back("f_kind", CellValue::text(kind));
      auto id = add_row(store_, plan_.id, values);
      ASSERT_TRUE(id) << id.error().message();
      ids_.push_back(*id);
    };
    for (int i = 0; i < 5; ++i) add("a", "x");
    for (int i = 0; i < 5; ++i) add("b", i < 2 ? "y" : "x");
    add("c", "x");
    add("", "x");
  }
  WorkspaceStore store_ = memory_store();
  NewTablePlan plan_;
  std::vector<std::string> ids_;
};

TEST_F(ReadTable, GroupCountsWithLimitAndBlanks) {
  auto counts = field_group_counts(store_, plan_.id, "f_kind", model::FilterSpec{}, 2);
  ASSERT_TRUE(counts) << counts.error().message();
  ASSERT_EQ(counts->buckets.size(), 2u);
  EXPECT_EQ(counts->buckets[0], (std::pair<std::string, std::uint64_t>{"a", 5}));
  EXPECT_EQ(counts->buckets[1], (std::pair<std::string, std::uint64_t>{"b", 5}));
  EXPECT_EQ(counts->populated_rows, 11u);
  EXPECT_EQ(counts->blank_rows, 1u);
  EXPECT_EQ(counts->total_rows, 12u);
  EXPECT_TRUE(counts->truncated);

  auto filtered = field_group_counts(store_, plan_.id, "f_kind", text_equals("f_tag", "y"), 50);
  ASSERT_TRUE(filtered) << filtered.error().message();
  EXPECT_EQ(filtered->total_rows, 2u);
  EXPECT_FALSE(filtered->truncated);

  EXPECT_EQ(field_group_counts(store_, plan_.id, "f_num", model::FilterSpec{}, 5).error(),
            ModelError(ModelError::InvalidValue{"field"}));
  EXPECT_EQ(field_group_counts(store_, plan_.id, " ", model::FilterSpec{}, 5).error(),
            ModelError(ModelError::EmptyValue{"field"}));
}

TEST_F(ReadTable, RecordsMatchingViewAndCollection) {
  std::vector<std::string> many(101, ids_[0]);
  EXPECT_EQ(records_matching_view(store_, plan_.id, std::nullopt, many).error(),
            ModelError(ModelError::InvalidValue{"record ids"}));
  auto matched = records_matching_view(store_, plan_.id, std::nullopt, {ids_[3], "missing", ids_[1]});
  ASSERT_TRUE(matched) << matched.error().message();
  EXPECT_EQ(*matched, (std::vector<std::string>{ids_[1], ids_[3]}));
  auto all = collect_table_records(store_, plan_.id);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 12u);
  EXPECT_EQ(all->front().id, ids_[0]);
}

TEST_F(ReadTable, DeleteSelectionRequiresUnchangedCount) {
  auto filter = text_equals("f_tag", "y");
  auto changed = delete_rows_by_selection(store_, plan_.id, filter, {}, 1);
  EXPECT_EQ(changed.error(), ModelError(ModelError::InvalidValue{"selection: rows changed since select all"}));
  model::SortSpec bad_sort;
  bad_sort.keys.push_back(model::SortKey{"gone", model::SortDirection::Asc, std::nullopt});
  EXPECT_EQ(delete_rows_by_selection(store_, plan_.id, filter, bad_sort, 2).error(),
            ModelError(ModelError::InvalidValue{"sort field"}));
  EXPECT_EQ(delete_rows_by_selection(store_, plan_.id, text_equals("f_tag", "none"), {}, 0).error(),
            ModelError(ModelError::InvalidValue{"records"}));
  auto deleted = delete_rows_by_selection(store_, plan_.id, filter, {}, 2);
  ASSERT_TRUE(deleted) << deleted.error().message();
  EXPECT_EQ(deleted->rows_deleted, 2u);
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_records"), 10);
  EXPECT_EQ(count_rows(store_, "SELECT MAX(position) FROM local_records"), 9);
}

}  // namespace
}  // namespace korvell::storage
