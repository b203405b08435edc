#include <gtest/gtest.h>

#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/table_commands.hpp"
#include "storage/tables/table_creation.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using testing::count_rows;
using testing::memory_store;
using testing::text_of;

TEST(TableCreation, DefaultNamesCountExistingTables) {
  auto store = memory_store();
  for (int i = 1; i <= 3; ++i) {
    auto id = create_table_command(store, std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_TRUE(id->starts_with("table_"));
  }
  auto plan = plan_new_table(store, std::string("   "));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, "Table 4");
  auto spaced = plan_new_table(store, std::string(" Leads "));
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->name, " Leads ");
  ASSERT_EQ(spaced->fields.size(), 1u);
  EXPECT_EQ(spaced->fields[0].key, "name");
  EXPECT_EQ(spaced->fields[0].label, "Name");
  EXPECT_EQ(spaced->fields[0].type.kind(), model::FieldTypeKind::Text);
  EXPECT_EQ(spaced->id.size(), std::string("table_").size() + 32);
}

TEST(TableCreation, NameLimitCountsBytes) {
  auto store = memory_store();
  struct Case {
    std::string name;
    bool ok;
  };
  std::string three_byte = "\xE2\x82\xAC";  // euro sign
  std::string s27;
  for (int i = 0; i < 27; ++i) s27 += three_byte;
  for (const auto& c : std::vector<Case>{{std::string(80, 'a'), true}, {std::string(81, 'a'), false}, {s27, false}}) {
    auto plan = plan_new_table(store, c.name);
    EXPECT_EQ(plan.has_value(), c.ok) << c.name.size();
    if (!c.ok) {
      EXPECT_EQ(plan.error(), ModelError(ModelError::InvalidValue{"table name"}));
    }
  }
}

TEST(TableCreation, WritesStatsDefaultViewFieldsAndCommit) {
  auto store = memory_store();
  auto plan = testing::make_table(store, "People");
  EXPECT_EQ(count_rows(store,
                       "SELECT record_count + next_position FROM local_table_stats WHERE table_id = '" + plan.id + "'"),
            0);
  EXPECT_EQ(text_of(store, "SELECT filter_json || sort_json FROM local_table_views WHERE is_default = 1"),
            std::string(kEmptyViewFilterJson) + std::string(kEmptyViewSortJson));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_view_columns WHERE view_id = 'view_default_" + plan.id + "'"),
            1);
  EXPECT_EQ(text_of(store, "SELECT message FROM commits"), "Create table");

  auto tables = list_workspace_tables(store, store.workspace_id());
  ASSERT_TRUE(tables);
  ASSERT_EQ(tables->size(), 1u);
  EXPECT_EQ((*tables)[0].ordinal, 0);
  EXPECT_FALSE((*tables)[0].forked);
  ASSERT_TRUE(run_sql(store.connection(), "INSERT INTO storage_metadata (key, value) VALUES (?1, 'x')",
                      "table_fork:" + plan.id));
  EXPECT_TRUE((*list_workspace_tables(store, store.workspace_id()))[0].forked);

  // A second default view is never added.
  ASSERT_TRUE(ensure_default_view(store.connection(), plan.id, 5));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_table_views"), 1);
}

TEST(TableCreation, IdOfAnotherWorkspaceIsRefused) {
  auto store = memory_store();
  auto plan = testing::make_table(store, "People");
  ASSERT_TRUE(run_sql(store.connection(), "UPDATE local_tables SET workspace_id = 'elsewhere'"));
  CommitScope scope;
  scope.table_ids = {plan.id};
  auto commit = prepare_change(
      store, ChangeSpec{"Create table", CommitKind::TableCreated, scope, {}, ChangeOrigin::User, RestorePoint::Skip});
  ASSERT_TRUE(commit);
  auto r = create_table(store, store.workspace_id(), plan, *commit);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ModelError(ModelError::InvalidValue{"table"}));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), 1);
}

TEST(TableCreation, FailingCommitRollsBackTableAndFields) {
  auto store = memory_store();
  auto plan = plan_new_table(store, std::string("People"));
  ASSERT_TRUE(plan);
  CommitScope scope;
  scope.table_ids = {plan->id};
  auto stale = prepare_change(
      store, ChangeSpec{"Create table", CommitKind::TableCreated, scope, {}, ChangeOrigin::User, RestorePoint::Skip});
  ASSERT_TRUE(stale);
  testing::make_table(store, "Other");  // moves the head
  auto r = create_table(store, store.workspace_id(), *plan, *stale);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<ModelError::ParentMismatch>());
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_tables"), 1);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_fields"), 1);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_table_stats"), 1);
}

TEST(TableSchema, FieldsComeBackInPositionThenIdOrder) {
  auto store = memory_store();
  auto plan = testing::make_table(store, "T", {testing::field("f_b", "B"), testing::field("f_a", "A")});
  ASSERT_TRUE(run_sql(store.connection(), "UPDATE local_fields SET position = 1 WHERE table_id = ?1", plan.id));
  auto table = load_table_with_fields(store, plan.id);
  ASSERT_TRUE(table && *table);
  ASSERT_EQ((*table)->fields.size(), 3u);
  EXPECT_EQ((*table)->fields[0].id, "f_a");
  EXPECT_EQ((*table)->fields[1].id, "f_b");
  EXPECT_EQ((*table_field_count(store, plan.id)), 3);
  EXPECT_FALSE(*load_table_with_fields(store, "no_such_table"));
  EXPECT_EQ(load_table_fields(store, "   ").error(), ModelError(ModelError::EmptyValue{"table"}));
}

TEST(TableSchema, LegacyFormulaRows) {
  auto store = memory_store();
  auto plan = testing::make_table(store, "T");
  auto add = [&](const std::string& id, const std::string& type, std::optional<std::string> formula) {
    return run_sql(store.connection(),
                   "INSERT INTO local_fields (id, table_id, key, label, field_type_json, formula_json, position, "
                   "created_at_utc_ms, updated_at_utc_ms) VALUES (?1, ?2, ?1, ?1, ?3, ?4, 9, 1, 1)",
                   id, plan.id, type, formula);
  };
  ASSERT_TRUE(add("legacy", "\"Formula\"", std::nullopt));
  auto fields = load_table_fields(store, plan.id);
  ASSERT_TRUE(fields) << fields.error().message();
  const auto* legacy = find_table_field(*fields, "legacy");
  ASSERT_NE(legacy, nullptr);
  const auto* formula = legacy->type.get_if<model::FieldType::Formula>();
  ASSERT_NE(formula, nullptr);
  EXPECT_EQ(formula->definition.expression, "");
  EXPECT_EQ(formula->definition.language_version, 1u);

  ASSERT_TRUE(add("broken", "\"Formula\"", std::string(R"({"expression":"1"} trailing)")));
  EXPECT_EQ(load_table_fields(store, plan.id).error(), ModelError(ModelError::StorageFailed{}));
}

TEST(TableSchema, FieldDefValidation) {
  struct Case {
    FieldDef field;
    std::optional<std::string> subject;
  };
  std::vector<Case> cases = {
      {testing::field("ok_id", "Label"), std::nullopt},
      {FieldDef{std::string(129, 'a'), "k", "L", model::FieldType::Text{}}, "field"},
      {FieldDef{"a-b", "k", "L", model::FieldType::Text{}}, "field"},
      {FieldDef{"a", "k-1", "L", model::FieldType::Text{}}, "field key"},
      {FieldDef{"a", "k", "  ", model::FieldType::Text{}}, "field label"},
  };
  for (const auto& c : cases) {
    auto r = validate_field_def(c.field);
    if (!c.subject) {
      EXPECT_TRUE(r);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), ModelError(ModelError::InvalidValue{*c.subject}));
    }
  }
}

TEST(TableCommands, RenameTrimsAndDeleteAnswersNextTable) {
  auto store = memory_store();
  auto a = create_table_command(store, std::string("A"));
  auto b = create_table_command(store, std::string("B"));
  auto c = create_table_command(store, std::string("C"));
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(rename_table(store, *b, "  Bee  "));
  EXPECT_EQ(text_of(store, "SELECT name FROM local_tables WHERE id = '" + *b + "'"), "Bee");

  auto blank = rename_table(store, *b, "   ");
  EXPECT_EQ(blank.error(), ModelError(ModelError::InvalidValue{"table name"}));
  EXPECT_EQ(rename_table(store, "bad-id", "x").error(), ModelError(ModelError::InvalidValue{"table"}));

  auto after_a = delete_table(store, *a);
  ASSERT_TRUE(after_a);
  EXPECT_EQ(*after_a, *b);
  auto after_c = delete_table(store, *c);
  EXPECT_EQ(*after_c, *b);
  auto after_b = delete_table(store, *b);
  ASSERT_TRUE(after_b);
  EXPECT_FALSE(after_b->has_value());
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_fields"), 0);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_table_views"), 0);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), 7);
}

TEST(TableSync, LocalOnlyQueuesNothingCloudQueuesChain) {
  auto local = memory_store();
  testing::bind_cloud(local, "local_only");
  ASSERT_TRUE(create_table_command(local, std::nullopt));
  EXPECT_EQ(count_rows(local, "SELECT COUNT(*) FROM sync_outbox"), 0);

  auto store = memory_store();
  testing::bind_cloud(store);
  auto id = create_table_command(store, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(testing::outbox_kinds(store), (std::vector<std::string>{"upsert_table", "upsert_field"}));
  auto first = text_of(store, "SELECT id FROM sync_outbox ORDER BY rowid LIMIT 1");
  EXPECT_TRUE(first->ends_with("_op0"));
  EXPECT_EQ(text_of(store, "SELECT payload_json ->> '$.parent_commit_id' FROM sync_outbox ORDER BY rowid LIMIT 1"),
            std::nullopt);
  EXPECT_EQ(text_of(store, "SELECT payload_json ->> '$.parent_commit_id' FROM sync_outbox ORDER BY rowid DESC LIMIT 1"),
            first);

  ASSERT_TRUE(rename_table(store, *id, " Renamed "));
  EXPECT_EQ(text_of(store, "SELECT payload_json ->> '$.payload.name' FROM sync_outbox ORDER BY rowid DESC LIMIT 1"),
            "Renamed");
  EXPECT_EQ(text_of(store, "SELECT local_commit_id FROM sync_outbox ORDER BY rowid DESC LIMIT 1"),
            text_of(store, "SELECT head_commit_id FROM project_commit_heads"));
}

TEST(TableSync, UnknownDataModeFailsTheCommand) {
  auto store = memory_store();
  ASSERT_TRUE(store.connection().exec("PRAGMA ignore_check_constraints = ON"));
  testing::bind_cloud(store, "weird");
  auto r = create_table_command(store, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ModelError(ModelError::InvalidValue{"data mode"}));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM local_tables"), 0);
}

}  // namespace
}  // namespace korvell::storage
