#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/validation/cell_checks.hpp"
#include "platform/json/write.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/fields/column_deletion.hpp"
#include "storage/tables/fields/field_type_change.hpp"
#include "storage/tables/revert/restore_checks.hpp"
#include "storage/tables/revert/table_history.hpp"
#include "storage/tables/revert/table_rewrite.hpp"
#include "storage/tables/revert/table_undo.hpp"
#include "storage/tables/revert/table_version_load.hpp"
#include "storage/tables/rows/cell_edits.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "storage/tables/table_commands.hpp"
#include "storage/tables/views/view_query.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using testing::count_rows;
using testing::text_of;

// A table "People" with a Name field and a text field "Email" holding two
// rows, on an encrypted workspace file (versions are kept only with a key).
class HistoryRestore : public ::testing::Test {
  // Public: the table of steps below reaches in.
 public:
  void SetUp() override {
    auto key = testing::test_key(7);
    auto opened = open_workspace_database(dir_.path() / "ws.db", key);
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
    auto created = create_table_command(store(), std::string("People"));
    ASSERT_TRUE(created) << created.error().message();
    table_ = *created;
    auto email = add_column(store(), table_, std::string("Email"), model::FieldType::Text{});
    ASSERT_TRUE(email) << email.error().message();
    email_ = email->field_id;
    name_ = fields().front().id;
    ada_ = add({{name_, "Ada"}, {email_, "ada@x.io"}});
    bob_ = add({{name_, "Bob"}, {email_, "bob@x.io"}});
  }
  WorkspaceStore& store() { return *store_; }
  std::vector<FieldDef> fields() {
    auto table = load_table_with_fields(store(), table_);
    EXPECT_TRUE(table && *table);
    return table && *table ? (*table)->fields : std::vector<FieldDef>{};
  }
  std::string add(const std::vector<std::pair<std::string, std::string>>& cells) {
    std::vector<std::pair<std::string, model::CellValue>> values;
    for (const auto& [f, v] : cells) values.emplace_back(f, model::CellValue::text(v));
    auto id = add_row(store(), table_, values);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or("");
  }
  std::string head() { return text_of(store(), "SELECT head_commit_id FROM project_commit_heads").value_or(""); }
  // The table as it is now, as one comparable text: fields (id:key:label) and
  // rows in order with their stored fields.
  std::string snapshot() {
    auto v = load_current_table_version(store(), table_);
    EXPECT_TRUE(v) << v.error().message();
    std::string out;
    for (const auto& f : v->fields)
      out += f.id + ":" + f.key + ":" + f.label + ":" + *field_type_json_text(f.type) + ";";
    out += "|";
    // Cells by field id: the members of a stored object may come in any order.
    for (const auto& id : v->record_order) {
      std::map<std::string, std::string> cells;
      for (const auto& [field_id, value] : v->records.at(id).cells) cells[field_id] = platform::json::write(value);
      out += id + "=";
      for (const auto& [field_id, value] : cells) out += field_id + ":" + value + ",";
      out += ";";
    }
    return out;
  }
  std::string undo(const std::string& commit_id, bool force = false) {
    auto outcome = undo_table_change(store(), table_, commit_id, force);
    EXPECT_TRUE(outcome) << outcome.error().message();
    if (!outcome) return "";
    if (auto* r = std::get_if<Refusal>(&*outcome)) return "refused: " + r->sentence;
    if (std::get_if<UndoBlocked>(&*outcome)) return "blocked";
    return std::get<UndoApplied>(*outcome).commit_id;
  }

  testing::TempFolder dir_;
  std::optional<WorkspaceStore> store_;
  std::string table_, name_, email_, ada_, bob_;
};

TEST_F(HistoryRestore, UndoTakesBackRenamesTypeChangesAndDeletions) {
  struct Step {
    const char* what;
    std::function<std::string(HistoryRestore&)> change;  // returns the commit id
  };
  std::vector<Step> steps = {
      {"rename",
       [](HistoryRestore& t) {
         auto r = rename_column(t.store(), t.table_, t.email_, "Mail");
         EXPECT_TRUE(r) << r.error().message();
         return r ? r->commit_id : "";
       }},
      {"type change",
       [](HistoryRestore& t) {
         auto r = change_field_type(t.store(), t.table_, t.email_, model::FieldType::Email{}, false, "Change type");
         EXPECT_TRUE(r) << r.error().message();
         return r ? r->commit_id : "";
       }},
      {"deletion",
       [](HistoryRestore& t) {
         auto r = delete_column(t.store(), t.table_, t.email_);
         EXPECT_TRUE(r) << r.error().message();
         return r ? r->commit_id : "";
       }},
      {"row deletion",
       [](HistoryRestore& t) {
         auto r = delete_rows(t.store(), t.table_, {t.ada_});
         EXPECT_TRUE(r) << r.error().message();
         return r ? r->commit_id : "";
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    std::string before = snapshot();
    std::string commit = step.change(*this);
    ASSERT_FALSE(commit.empty());
    ASSERT_NE(snapshot(), before);
    auto targets = step_table_history(store(), table_);
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->undo_commit_id, commit);
    std::string undo_id = undo(commit);
    ASSERT_EQ(undo_id.rfind("desktop_", 0), 0u) << undo_id;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(text_of(store(), "SELECT kind_json FROM commits WHERE id = '" + undo_id + "'"), "\"local_undo\"");
    // Redo takes the undo back.
    targets = step_table_history(store(), table_);
    ASSERT_TRUE(targets);
    ASSERT_EQ(targets->redo_commit_id, undo_id);
    std::string redo_id = undo(undo_id);
    EXPECT_EQ(text_of(store(), "SELECT message FROM commits WHERE id = '" + redo_id + "'"), "Redo");
    EXPECT_NE(snapshot(), before);
    ASSERT_FALSE(undo(redo_id).rfind("refused", 0) == 0);  // back to `before` for the next step
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(HistoryRestore, RestoreBringsBackAVersionAfterFieldsSwappedLabels) {
  // Labels "Name" and "Email" trade places in two renames through a third.
  auto r1 = rename_column(store(), table_, email_, "Tmp");
  ASSERT_TRUE(r1) << r1.error().message();
  std::string after_first = snapshot();
  std::string first = r1->commit_id;
  auto r2 = rename_column(store(), table_, name_, "Email");
  ASSERT_TRUE(r2);
  auto r3 = rename_column(store(), table_, email_, "Name");
  ASSERT_TRUE(r3);
  auto restored = restore_table_to_commit(store(), table_, first);
  ASSERT_TRUE(restored) << restored.error().message();
  ASSERT_TRUE(std::holds_alternative<std::string>(*restored)) << std::get<Refusal>(*restored).sentence;
  EXPECT_EQ(snapshot(), after_first);
  EXPECT_EQ(text_of(store(), "SELECT kind_json FROM commits WHERE id = '" + std::get<std::string>(*restored) + "'"),
            "\"reverted_to_version\"");
  // The restore writes its own restore point, so it can be undone in turn.
  auto check = check_table_restore_point(store(), table_, std::get<std::string>(*restored));
  ASSERT_TRUE(check);
  EXPECT_FALSE(check->has_value());
}

TEST_F(HistoryRestore, FailureHalfWayLeavesTheTableAsItWas) {
  auto deleted = delete_column(store(), table_, email_);
  ASSERT_TRUE(deleted);
  std::string now = snapshot();
  auto commits = count_rows(store(), "SELECT COUNT(*) FROM commits");
  // The commit write at the end of the rewrite fails after every table write.
  ASSERT_TRUE(store().connection().exec(
      "CREATE TEMP TRIGGER fail_undo BEFORE INSERT ON commits WHEN NEW.kind_json = '\"local_undo\"' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
  auto outcome = undo_table_change(store(), table_, deleted->commit_id, false);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), ModelError(ModelError::StorageFailed{}));
  EXPECT_EQ(snapshot(), now);
  EXPECT_EQ(count_rows(store(), "SELECT COUNT(*) FROM commits"), commits);
  EXPECT_FALSE(store().connection().in_transaction());
  ASSERT_TRUE(store().connection().exec("DROP TRIGGER fail_undo"));
  EXPECT_EQ(undo(deleted->commit_id).rfind("desktop_", 0), 0u);
}

TEST_F(HistoryRestore, Refusals) {
  auto renamed = rename_column(store(), table_, email_, "Mail");
  ASSERT_TRUE(renamed);
  // The newest change: restoring the version right after it changes nothing.
  auto restore = restore_table_to_commit(store(), table_, renamed->commit_id);
  ASSERT_TRUE(restore);
  EXPECT_EQ(std::get<Refusal>(*restore).sentence, refusals::kAlreadyCurrent);
  auto other = create_table_command(store(), std::string("Other"));
  ASSERT_TRUE(other);
  auto wrong = undo_table_change(store(), *other, renamed->commit_id, false);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(std::get<Refusal>(*wrong).sentence, refusals::kNotThisTable);
  auto missing = undo_table_change(store(), table_, "no_such_commit", false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ModelError(ModelError::InvalidValue{"commit"}));
  // A table's creation kept no version from before it.
  auto first = text_of(store(),
                       "SELECT c.id FROM commits c JOIN commit_table_scope s ON s.commit_id = c.id "
                       "WHERE s.table_id = '" +
                           table_ + "' ORDER BY c.rowid LIMIT 1");
  ASSERT_TRUE(first);
  EXPECT_EQ(undo(*first), "refused: " + std::string(refusals::kNoVersionBefore));
}

TEST_F(HistoryRestore, ConflictingLaterEditBlocksUndoUnlessForced) {
  auto edit = [&](const std::string& text) {
    auto r = set_cell_value(store(), bob_, email_, model::CellEditValue{model::CellEditValue::Text{text}});
    EXPECT_TRUE(r) << r.error().message();
    return r ? r->commit_id : "";
  };
  std::string first = edit("bob@first.io");
  edit("bob@second.io");
  auto outcome = undo_table_change(store(), table_, first, false);
  ASSERT_TRUE(outcome) << outcome.error().message();
  auto* blocked = std::get_if<UndoBlocked>(&*outcome);
  ASSERT_NE(blocked, nullptr);
  EXPECT_EQ(blocked->conflicts, (std::vector<MergeConflict>{{bob_, email_}}));
  EXPECT_TRUE(blocked->later_changes.empty());
  EXPECT_EQ(undo(first, true).rfind("desktop_", 0), 0u);
  EXPECT_NE(snapshot().find("bob@x.io"), std::string::npos);
  // A later change that touched other rows keeps its effect.
  auto deleted = delete_rows(store(), table_, {ada_});
  ASSERT_TRUE(deleted);
  std::string carl = add({{name_, "Carl"}});
  EXPECT_EQ(undo(deleted->commit_id).rfind("desktop_", 0), 0u);
  EXPECT_NE(snapshot().find(ada_), std::string::npos);
  EXPECT_NE(snapshot().find(carl), std::string::npos);
}

TEST_F(HistoryRestore, ChangeOverSeveralTablesIsUndoneThroughItsKeptVersion) {
  auto other = create_table_command(store(), std::string("Other"));
  ASSERT_TRUE(other);
  std::string before = snapshot();
  CommitScope scope;
  scope.table_ids = {table_, *other};
  auto commit = record_desktop_commit(
      store(), ChangeSpec{"Edit", CommitKind::ManualEditBatch, scope, CommitSummaryRecord{.rows_deleted = 1}});
  ASSERT_TRUE(commit) << commit.error().message();
  EXPECT_FALSE(commit->snapshot_ref);
  {
    auto tx = WriteTransaction::begin(store().connection());
    ASSERT_TRUE(tx);
    ASSERT_TRUE(delete_records(store().connection(), table_, {ada_}));
    ASSERT_TRUE(write_commit(store().connection(), store().workspace_id(), *commit));
    ASSERT_TRUE(tx->commit());
  }
  ASSERT_NE(snapshot(), before);
  auto targets = step_table_history(store(), table_);
  ASSERT_TRUE(targets);
  EXPECT_EQ(targets->undo_commit_id, commit->id);
  EXPECT_EQ(undo(commit->id).rfind("desktop_", 0), 0u);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HistoryRestore, UndoOfADeletionGivesViewsTheirFilterBackAndQueuesItsOperations) {
  testing::bind_cloud(store(), "cloud_primary");
  model::FilterSpec filter;
  filter.root.items = {{email_, model::FilterOperator::Contains, model::FilterValue::Text{"x.io"}, std::nullopt},
                       {name_, model::FilterOperator::IsNotEmpty, {}, std::nullopt}};
  std::vector<model::SortKey> sort = {{email_, model::SortDirection::Desc, std::nullopt}};
  ASSERT_TRUE(save_view_query(store(), store().workspace_id(), table_, std::nullopt, filter, sort));
  auto stored =
      text_of(store(), "SELECT filter_json || sort_json FROM local_table_views WHERE table_id = '" + table_ + "'");
  auto deleted = delete_column(store(), table_, email_);
  ASSERT_TRUE(deleted) << deleted.error().message();
  ASSERT_NE(
      text_of(store(), "SELECT filter_json || sort_json FROM local_table_views WHERE table_id = '" + table_ + "'"),
      stored);
  auto outbox = count_rows(store(), "SELECT COUNT(*) FROM sync_outbox");
  std::string undo_id = undo(deleted->commit_id);
  ASSERT_EQ(undo_id.rfind("desktop_", 0), 0u) << undo_id;
  EXPECT_EQ(
      text_of(store(), "SELECT filter_json || sort_json FROM local_table_views WHERE table_id = '" + table_ + "'"),
      stored);
  // One upsert_field and two upsert_cells under the undo commit, numbered in
  // order, then the view's own operation.
  EXPECT_EQ(count_rows(store(), "SELECT COUNT(*) FROM sync_outbox WHERE id = '" + undo_id + "_op0'"), 1);
  EXPECT_EQ(text_of(store(),
                    "SELECT group_concat(payload_json ->> '$.payload.kind', ',') FROM (SELECT payload_json "
                    "FROM sync_outbox WHERE id LIKE '" +
                        undo_id + "_op%' ORDER BY rowid)"),
            "upsert_field,upsert_cells,upsert_cells");
  EXPECT_GT(count_rows(store(), "SELECT COUNT(*) FROM sync_outbox"), outbox + 3);
}

TEST_F(HistoryRestore, PreparedEnrichmentOfTheTableBlocksUndo) {
  auto renamed = rename_column(store(), table_, email_, "Mail");
  ASSERT_TRUE(renamed);
  ASSERT_TRUE(run_sql(store().connection(), "INSERT INTO storage_metadata (key, value) VALUES (?1, ?2)",
                      std::string("prepared_cloud_enrichment:run_1"),
                      R"({"table_id":")" + table_ + R"(","pending_record_ids":null})"));
  EXPECT_EQ(undo(renamed->commit_id), "refused: " + std::string(refusals::kEnrichmentRunning));
}

TEST(HistoryLineage, RestoresLinkToTheCommitTheyBroughtBack) {
  // A, B, C, restore to A, D (oldest first).
  std::vector<TableHistoryEntry> entries = {
      {"a", "A", CommitKind::ManualEditBatch, std::nullopt, std::nullopt, 1},
      {"b", "B", CommitKind::ManualEditBatch, std::nullopt, std::nullopt, 2},
      {"c", "C", CommitKind::ManualEditBatch, std::nullopt, std::nullopt, 3},
      {"r", "Restored", CommitKind::RevertedToVersion, "a", std::nullopt, 4},
      {"d", "D", CommitKind::ManualEditBatch, std::nullopt, std::nullopt, 5},
      {"r2", "Restored", CommitKind::RevertedToVersion, "gone", std::nullopt, 6},
  };
  auto links = history_links(entries);
  EXPECT_EQ(history_lineage(links, 4), (std::set<std::size_t>{0, 3, 4}));
  std::map<std::string, std::string> restored_by;
  auto lineages = restore_lineages(entries, restored_by);
  ASSERT_EQ(lineages.size(), 2u);
  EXPECT_EQ(lineages[1].second, (std::set<std::size_t>{5}));
  EXPECT_EQ(restored_by, (std::map<std::string, std::string>{{"r", "a"}, {"r2", "gone"}}));
}

}  // namespace
}  // namespace korvell::storage
