#include <gtest/gtest.h>

#include "storage/tables/fields/field_update.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::FieldType;
using testing::count_rows;

class FieldStore : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ = testing::make_table(store_, "People", {testing::field("f_a", "A"), testing::field("f_b", "B")});
    table_ = *load_table_with_fields(store_, plan_.id).value();
  }
  CommitRecord commit(const std::string& message = "Change column") {
    auto c = prepare_change(store_, ChangeSpec{message,
                                               CommitKind::FieldTypeChanged,
                                               commit_scope_for_field_ids(),
                                               {},
                                               ChangeOrigin::User,
                                               RestorePoint::Skip});
    EXPECT_TRUE(c);
    return *c;
  }
  CommitScope commit_scope_for_field_ids() {
    CommitScope scope;
    scope.table_ids = {plan_.id};
    return scope;
  }
  WorkspaceStore store_ = testing::memory_store();
  NewTablePlan plan_;
  TableSchema table_;
};

TEST_F(FieldStore, UpdateKeepsLabelsUniqueAndWritesOneCommit) {
  FieldDef changed = testing::field("f_a", "  b  ");
  ASSERT_TRUE(update_field(store_, store_.workspace_id(), plan_.id, changed, 1, commit()));
  EXPECT_EQ(testing::text_of(store_, "SELECT label FROM local_fields WHERE id = 'f_a'"),
            std::optional<std::string>("b 2"));
  FieldDef same = testing::field("f_b", "B");
  same.type = FieldType::Number{};
  ASSERT_TRUE(update_field(store_, store_.workspace_id(), plan_.id, same, 2, commit()));
  EXPECT_EQ(testing::text_of(store_, "SELECT label || field_type_json FROM local_fields WHERE id = 'f_b'"),
            std::optional<std::string>("B\"Number\""));
  // A position another field holds does not move that field.
  ASSERT_TRUE(update_field(store_, store_.workspace_id(), plan_.id, testing::field("f_b", "B"), 1, commit()));
  EXPECT_EQ(
      count_rows(store_, "SELECT count(*) FROM local_fields WHERE table_id = '" + plan_.id + "' AND position = 1"), 2);
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM commits WHERE message = 'Change column'"), 3);
}

TEST_F(FieldStore, UpdateRefusalsWriteNothing) {
  auto other_ws = update_field(store_, "other_workspace", plan_.id, testing::field("f_a", "A"), 1, commit());
  EXPECT_EQ(other_ws.error(), ModelError(ModelError::InvalidValue{"table"}));
  EXPECT_EQ(update_field(store_, " ", plan_.id, testing::field("f_a", "A"), 1, commit()).error(),
            ModelError(ModelError::EmptyValue{"project"}));
  EXPECT_EQ(update_field(store_, store_.workspace_id(), "", testing::field("f_a", "A"), 1, commit()).error(),
            ModelError(ModelError::EmptyValue{"table"}));
  ASSERT_TRUE(store_.connection().exec("INSERT INTO kits VALUES ('" + store_.workspace_id() +
                                       "', 'kit_1', 'Lead Kit', '', 1, '{}', 1, 1);"
                                       "INSERT INTO kit_instances VALUES ('inst_1', '" +
                                       plan_.id +
                                       "', 'kit_1', 1, '{}', 1, 1);"
                                       "INSERT INTO kit_instance_fields VALUES ('f_a', 'inst_1', 'step_1');"));
  auto kit = update_field(store_, store_.workspace_id(), plan_.id, testing::field("f_a", "A"), 1, commit());
  ASSERT_FALSE(kit);
  ASSERT_TRUE(kit.error().is<ModelError::Kit>());
  EXPECT_EQ(kit.error().get_if<ModelError::Kit>()->reason, model::kKitOwnsColumnReason);
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM commits WHERE message = 'Change column'"), 0);
}

TEST_F(FieldStore, UpdateQueuesOneOperationInCloudWorkspace) {
  auto before = count_rows(store_, "SELECT count(*) FROM sync_outbox");
  ASSERT_TRUE(update_field(store_, store_.workspace_id(), plan_.id, testing::field("f_a", "A1"), 1, commit()));
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM sync_outbox"), before);
  testing::bind_cloud(store_, "local_only");
  ASSERT_TRUE(update_field(store_, store_.workspace_id(), plan_.id, testing::field("f_a", "A2"), 1, commit()));
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM sync_outbox"), before);
  ASSERT_TRUE(run_sql(store_.connection(), "UPDATE sync_workspace_state SET data_mode = 'cloud_primary'"));
  auto c = commit();
  ASSERT_TRUE(update_field(store_, store_.workspace_id(), plan_.id, testing::field("f_a", "A3"), 1, c));
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM sync_outbox WHERE id = '" + c.id + "_op0'"), 1);
}

}  // namespace
}  // namespace korvell::storage
