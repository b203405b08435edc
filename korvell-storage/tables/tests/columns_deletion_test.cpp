#include <gtest/gtest.h>

#include "contract/interface/filter_json.hpp"
#include "storage/tables/fields/column_deletion.hpp"
#include "storage/tables/views/table_views.hpp"
#include "storage/tables/views/view_query.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

model::FieldType formula_reading(const std::string& field_id) {
  model::FormulaDefinition definition;
  definition.expression = "LEN({" + field_id + "})";
  definition.referenced_field_ids = {field_id};
  return model::FieldType::Formula{definition};
}

class ColumnDeletionTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    name_id_ = schema().fields.at(0).id;
    add_field("f_1", "One");
    add_field("f_2", "Two");
    add_field("f_3", "Three");
    add_field("f_4", "Four");
  }
  std::vector<std::pair<std::string, std::int64_t>> positions() {
    std::vector<std::pair<std::string, std::int64_t>> out;
    auto stmt = db().prepare("SELECT id, position FROM local_fields ORDER BY position, id");
    while (stmt->step().value_or(false)) out.emplace_back(stmt->column_text(0), stmt->column_int64(1));
    return out;
  }
  std::string name_id_;
};

TEST_F(ColumnDeletionTest, DeletingAFieldClosesTheGapAndPurgesValuesAndViews) {
  add_record("rec_a", {{"f_2", R"("gone")"}, {"f_3", R"("kept")"}});
  TableViewDef view = create_view(store(), workspace(), table_id_, "Filtered", commit("Create view")).value();
  ASSERT_TRUE(
      save_view_query(
          store(), workspace(), table_id_, view.id,
          contract::filter_spec_from_json(
              R"({"root":{"combinator":"and","items":[{"field_id":"f_2","operator":"is_not_empty","value":{"kind":"none"}}]}})")
              .value(),
          {})
          .has_value());
  bind_cloud();
  auto deleted = delete_column(store(), table_id_, "f_2");
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_EQ(positions(),
            (std::vector<std::pair<std::string, std::int64_t>>{{name_id_, 0}, {"f_1", 1}, {"f_3", 2}, {"f_4", 3}}));
  EXPECT_EQ(count("SELECT position FROM local_view_columns WHERE field_id = 'f_4'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_view_columns WHERE field_id = 'f_2'"), 0);
  EXPECT_EQ(record_fields("rec_a"), R"({"f_3":"kept"})");
  EXPECT_EQ(load_view_row(db(), table_id_, view.id)->filter_json, contract::kEmptyFilterJson);
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, deleted->commit_id + "_op0");
  EXPECT_EQ(text_of(*rows[0].operation.get("payload"), "kind"), "delete_field");
  EXPECT_EQ(text_of(*rows[1].operation.get("payload"), "kind"), "upsert_view");
  EXPECT_EQ(text_of(*rows[1].operation.get("payload"), "view_id"), view.id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Delete column'"), 1);
}

TEST_F(ColumnDeletionTest, ReadersBlockDeletionUnlessDeletedTogether) {
  add_field("f_len", "Length", formula_reading("f_1"));
  auto refused = delete_column(store(), table_id_, "f_1");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (ModelError::FieldInUse{{{"f_len", "Length"}}}));
  EXPECT_EQ(refused.error().message(), "field is read by 1 column(s)");
  EXPECT_TRUE(delete_columns(store(), table_id_, {"f_1", "f_len"}).has_value());
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fields"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message LIKE 'Delete%'"), 1);
}

TEST_F(ColumnDeletionTest, AKitReaderBlocksWithTheKitReason) {
  add_field("f_len", "Length", formula_reading("f_1"));
  ASSERT_TRUE(db().exec("INSERT INTO kits VALUES ('" + workspace() +
                        "', 'kit_1', 'Scoring', '', 1, '{}', 1, 1);"
                        "INSERT INTO kit_instances VALUES ('inst_1', '" +
                        table_id_ +
                        "', 'kit_1', 1, '{}', 1, 1);"
                        "INSERT INTO kit_instance_fields VALUES ('f_len', 'inst_1', 'step_1');"));
  EXPECT_EQ(delete_column(store(), table_id_, "f_1").error(),
            (ModelError::Kit{std::string(model::kKitReadsFieldReason), "Scoring"}));
  EXPECT_EQ(delete_column(store(), table_id_, "f_len").error(),
            (ModelError::Kit{std::string(model::kKitOwnsColumnReason), "Scoring"}));
}

TEST_F(ColumnDeletionTest, FormulaFieldsHoldNoValues) {
  add_field("f_len", "Length", formula_reading("f_1"));
  EXPECT_FALSE(field_holds_values(db(), table_id_, "f_len").value());
  EXPECT_TRUE(field_holds_values(db(), table_id_, "f_1").value());
  EXPECT_EQ(field_holds_values(db(), table_id_, "f_none").error(), ModelError::InvalidValue{"field"});
  add_record("rec_a", {{"f_1", R"("abc")"}});
  ASSERT_TRUE(delete_column(store(), table_id_, "f_len").has_value());
  EXPECT_EQ(record_fields("rec_a"), R"({"f_1":"abc"})");
}

TEST_F(ColumnDeletionTest, ListAndLastFieldRules) {
  struct Case {
    std::vector<std::string> ids;
    ModelError error;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 21; ++i) many.push_back("f_" + std::to_string(i));
  const std::vector<Case> cases = {
      {{}, ModelError::InvalidValue{"fields"}},
      {many, ModelError::InvalidValue{"fields"}},
      {{"f_1", "f_1"}, ModelError::InvalidValue{"field"}},
      {{"f-1"}, ModelError::InvalidValue{"field"}},
      {{name_id_, "f_1", "f_2", "f_3", "f_4"}, ModelError::InvalidValue{"fields"}},
      {{"f_1", "f_missing"}, ModelError::InvalidValue{"field"}},
  };
  for (const auto& c : cases) {
    auto result = delete_columns(store(), table_id_, c.ids);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fields"), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message LIKE 'Delete%'"), 0);

  ASSERT_TRUE(delete_columns(store(), table_id_, {"f_1", "f_2", "f_3", "f_4"}).has_value());
  EXPECT_EQ(delete_column(store(), table_id_, name_id_).error(), ModelError::InvalidValue{"field"});
}

TEST_F(ColumnDeletionTest, SeveralColumnsInACloudWorkspace) {
  add_record("rec_a", {{"f_1", "1"}, {"f_3", "3"}, {"f_4", "4"}});
  bind_cloud();
  auto commit_id = delete_columns(store(), table_id_, {"f_3", "f_1", "f_4"});
  ASSERT_TRUE(commit_id.has_value()) << commit_id.error().message();
  EXPECT_EQ(positions(), (std::vector<std::pair<std::string, std::int64_t>>{{name_id_, 0}, {"f_2", 1}}));
  EXPECT_EQ(record_fields("rec_a"), "{}");
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, *commit_id + "_op" + std::to_string(i));
  }
  EXPECT_EQ(text_of(*rows[0].operation.get("payload"), "field_id"), "f_3");
  EXPECT_EQ(text_of(rows[2].operation, "parent_commit_id"), rows[1].id);
}

}  // namespace
}  // namespace korvell::storage
