#include <gtest/gtest.h>

#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/fields/label_repair.hpp"
#include "storage/tables/views/active_view.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

class ColumnCommandsTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    name_id_ = schema().fields.at(0).id;
  }
  std::int64_t commits_named(const std::string& message) {
    return count("SELECT COUNT(*) FROM commits WHERE message = '" + message + "'");
  }
  std::string summary_of(const std::string& commit_id) {
    return text("SELECT summary_json FROM commits WHERE id = '" + commit_id + "'").value_or("<none>");
  }
  std::string name_id_;
};

TEST_F(ColumnCommandsTest, RenameMakesTheLabelUniqueButNotesTheRequest) {
  add_field("f_email", "Email");
  auto renamed = rename_column(store(), table_id_, name_id_, " EMAIL ");
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message();
  EXPECT_EQ(labels(), (std::vector<std::string>{"EMAIL 2", "Email"}));
  EXPECT_NE(summary_of(renamed->commit_id).find(R"("note":"EMAIL|text")"), std::string::npos)
      << summary_of(renamed->commit_id);
  // Renaming to its own label is no clash and still writes a commit.
  ASSERT_TRUE(rename_column(store(), table_id_, "f_email", "email").has_value());
  EXPECT_EQ(labels(), (std::vector<std::string>{"EMAIL 2", "email"}));
  EXPECT_EQ(commits_named("Rename column"), 2);
}

TEST_F(ColumnCommandsTest, RenameRefusals) {
  struct Case {
    std::string field_id;
    std::string label;
    ModelError error;
  };
  const std::vector<Case> cases = {
      {name_id_, std::string(81, 'a'), ModelError::InvalidValue{"field label"}},
      {name_id_, std::string(79, ' ') + "ab", ModelError::InvalidValue{"field label"}},
      {name_id_, "   ", ModelError::InvalidValue{"field label"}},
      {"field-1", "Ok", ModelError::InvalidValue{"field"}},
      {"field_missing", "Ok", ModelError::InvalidValue{"field"}},
  };
  for (const auto& c : cases) {
    auto result = rename_column(store(), table_id_, c.field_id, c.label);
    ASSERT_FALSE(result.has_value()) << c.label;
    EXPECT_EQ(result.error(), c.error) << c.label;
  }
  EXPECT_TRUE(rename_column(store(), table_id_, name_id_, std::string(80, 'b')).has_value());
  EXPECT_EQ(commits_named("Rename column"), 1);
}

TEST_F(ColumnCommandsTest, KitFieldsCannotBeRenamed) {
  ASSERT_TRUE(db().exec("INSERT INTO kits VALUES ('" + workspace() +
                        "', 'kit_1', 'Lead Kit', '', 1, '{}', 1, 1);"
                        "INSERT INTO kit_instances VALUES ('inst_1', '" +
                        table_id_ +
                        "', 'kit_1', 1, '{}', 1, 1);"
                        "INSERT INTO kit_instance_fields VALUES ('" +
                        name_id_ + "', 'inst_1', 'step_1');"));
  auto result = rename_column(store(), table_id_, name_id_, "Other");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (ModelError::Kit{std::string(model::kKitOwnsColumnReason), "Lead Kit"}));
  EXPECT_EQ(commits_named("Rename column"), 0);
}

TEST_F(ColumnCommandsTest, RenameFieldChecksTheCommit) {
  CommitScope scope;
  scope.table_ids = {table_id_};
  scope.field_ids = {name_id_};
  auto added =
      prepare_change(
          store(),
          ChangeSpec{"Rename column", CommitKind::FieldAdded, scope, {}, ChangeOrigin::User, RestorePoint::Skip})
          .value();
  EXPECT_EQ(rename_field(store(), workspace(), table_id_, name_id_, "X", added).error(),
            ModelError::InvalidValue{"commit kind"});
  scope.field_ids = {"field_other"};
  auto narrow =
      prepare_change(
          store(),
          ChangeSpec{"Rename column", CommitKind::FieldRenamed, scope, {}, ChangeOrigin::User, RestorePoint::Skip})
          .value();
  EXPECT_EQ(rename_field(store(), workspace(), table_id_, name_id_, "X", narrow).error(),
            ModelError::InvalidValue{"commit scope"});
  EXPECT_EQ(rename_field(store(), " ", table_id_, name_id_, "X", narrow).error(), ModelError::EmptyValue{"project"});
}

TEST_F(ColumnCommandsTest, AddedColumnsGetDefaultLabelsAtTheEnd) {
  add_field("f_two", "Two");
  add_field("f_field4", "Field 4");
  auto added = add_column(store(), table_id_, std::nullopt, model::FieldType::Number{});
  ASSERT_TRUE(added.has_value()) << added.error().message();
  auto fields = schema().fields;
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[3].id, added->field_id);
  EXPECT_EQ(fields[3].label, "Field 4 2");
  EXPECT_EQ(fields[3].key, "field_4_2");
  EXPECT_TRUE(fields[3].type.is<model::FieldType::Number>());
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = '" + added->field_id + "'"), 3);
  EXPECT_TRUE(added->field_id.starts_with("field_"));
  EXPECT_EQ(added->field_id.size(), 38u);
  EXPECT_EQ(add_column(store(), table_id_, std::string(81, 'x'), model::FieldType::Text{}).error(),
            ModelError::InvalidValue{"field label"});
}

TEST_F(ColumnCommandsTest, InsertBesideTheFirstColumnOfTheActiveView) {
  add_field("f_b", "B");
  add_field("f_c", "C");
  // The active view shows C first.
  ASSERT_TRUE(run_sql(db(), "UPDATE local_view_columns SET position = -1 WHERE field_id = 'f_c'"));
  auto right =
      insert_column(store(), table_id_, "f_c", ColumnSide::Right, std::string("New"), model::FieldType::Text{});
  ASSERT_TRUE(right.has_value()) << right.error().message();
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = '" + right->field_id + "'"), 1);
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = 'f_b'"), 2);
  EXPECT_EQ(count("SELECT position FROM local_view_columns WHERE field_id = 'f_b'"), 2);
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = '" + name_id_ + "'"), 0);

  auto left = insert_column(store(), table_id_, "f_c", ColumnSide::Left, std::nullopt, model::FieldType::Text{});
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = '" + left->field_id + "'"), 0);
  EXPECT_EQ(insert_column(store(), table_id_, "f-c", ColumnSide::Left, std::nullopt, model::FieldType::Text{}).error(),
            ModelError::InvalidValue{"field"});
  EXPECT_EQ(
      insert_column(store(), table_id_, "f_gone", ColumnSide::Left, std::nullopt, model::FieldType::Text{}).error(),
      ModelError::InvalidValue{"field"});
}

TEST_F(ColumnCommandsTest, AddingToATableWithRepeatedLabelsRepairsThemFirst) {
  raw_field("f_dup", "name", 1);
  ASSERT_TRUE(add_column(store(), table_id_, std::string("name"), model::FieldType::Text{}).has_value());
  EXPECT_EQ(labels(), (std::vector<std::string>{"Name", "name 2", "name 3"}));
  EXPECT_EQ(commits_named("Repair duplicate field labels"), 1);
  EXPECT_EQ(commits_named("Add column"), 1);
}

TEST_F(ColumnCommandsTest, JournalledWorkspaceQueuesOneFieldOperation) {
  add_column(store(), table_id_, std::nullopt, model::FieldType::Text{}).value();
  EXPECT_TRUE(outbox().empty());
  bind_cloud(DataMode::LocalCache);
  auto renamed = rename_column(store(), table_id_, name_id_, "Full name").value();
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, renamed.commit_id + "_op0");
  const auto& payload = *rows[0].operation.get("payload");
  EXPECT_EQ(text_of(payload, "kind"), "upsert_field");
  EXPECT_EQ(text_of(payload, "label"), "Full name");
}

TEST(CommitScopeEntryTest, LabelAndTypeTag) {
  EXPECT_EQ(commit_scope_field_entry("  Deal size ", model::FieldType::Number{}), "Deal size|number");
  EXPECT_EQ(commit_scope_field_entry(" ", model::FieldType::Number{}), std::nullopt);
  std::string long_label = std::string(508, 'a') + "\xC3\xA9\xC3\xA9";
  auto entry = commit_scope_field_entry(long_label, model::FieldType::SingleSelect{}).value();
  EXPECT_LE(entry.size(), 512u);
  EXPECT_TRUE(entry.ends_with("|single_select"));
}

class LabelRepairTest : public testing::WorkspaceFixture {};

TEST_F(LabelRepairTest, LaterRepeatsGetNumbers) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::string> repaired;
  };
  const std::vector<Case> cases = {
      {{"name", "NAME"}, {"Name", "name 2", "NAME 3"}},
      {{"Email", "Email "}, {"Name", "Email", "Email 2"}},
      {{std::string(80, 'x'), std::string(80, 'x')}, {"Name", std::string(80, 'x'), std::string(78, 'x') + " 2"}},
      {{"Other"}, {"Name", "Other"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(db().exec("DELETE FROM local_fields WHERE position > 0"));
    for (std::size_t i = 0; i < c.labels.size(); ++i) raw_field("f_" + std::to_string(i), c.labels[i], 1 + i);
    auto table = load_table_repairing_labels(store(), table_id_);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    std::vector<std::string> got;
    for (const auto& f : table->fields) got.push_back(f.label);
    EXPECT_EQ(got, c.repaired);
    EXPECT_EQ(labels(), c.repaired);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Repair duplicate field labels'"), 3);
  auto scope =
      text("SELECT scope_json FROM commits WHERE message = 'Repair duplicate field labels' ORDER BY rowid LIMIT 1");
  EXPECT_NE(scope->find(R"(["f_0","f_1"])"), std::string::npos) << *scope;
  auto summary =
      text("SELECT summary_json FROM commits WHERE message = 'Repair duplicate field labels' ORDER BY rowid LIMIT 1");
  EXPECT_NE(summary->find(R"("fields_updated":2)"), std::string::npos) << *summary;
}

TEST_F(LabelRepairTest, RepairInACloudWorkspaceChainsItsOperations) {
  bind_cloud();
  raw_field("f_a", "name", 1);
  raw_field("f_b", "Name", 2);
  ASSERT_TRUE(load_table_repairing_labels(store(), table_id_).has_value());
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].id.ends_with("_op0"));
  EXPECT_TRUE(rows[1].id.ends_with("_op1"));
  EXPECT_EQ(text_of(rows[1].operation, "parent_commit_id"), rows[0].id);
  EXPECT_EQ(load_table_repairing_labels(store(), "bad-id").error(), ModelError::InvalidValue{"table"});
  EXPECT_EQ(load_table_repairing_labels(store(), "table_missing").error(), ModelError::InvalidValue{"table"});
}

}  // namespace
}  // namespace korvell::storage
