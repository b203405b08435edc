#include <gtest/gtest.h>

#include <string>

#include "model/attribution/attribution.hpp"
#include "model/attribution/clock.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/rows/cell_edits.hpp"
#include "storage/tables/table_commands.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using testing::count_rows;
using testing::memory_store;

CommitScope scope_of(std::vector<std::string> tables, std::vector<std::string> fields = {}) {
  CommitScope s;
  s.table_ids = std::move(tables);
  s.field_ids = std::move(fields);
  return s;
}

Result<CommitRecord> prepare(WorkspaceStore& store, std::string message, CommitScope scope,
                             CommitKind kind = CommitKind::ManualEditBatch, bool agent = false) {
  return prepare_change(
      store,
      ChangeSpec{std::move(message), kind, std::move(scope), {}, agent ? ChangeOrigin::AgentTool : ChangeOrigin::User});
}

Result<void> write(WorkspaceStore& store, const CommitRecord& commit) {
  auto tx = WriteTransaction::begin(store.connection());
  if (!tx) return std::unexpected(tx.error());
  if (auto ok = write_commit(store.connection(), store.workspace_id(), commit); !ok) return ok;
  return tx->commit();
}

TEST(DesktopCommit, TakesItsTimeFromTheReplaceableClock) {
  auto store = memory_store();
  model::ScopedClockOverride fixed([] { return model::ScopedClockOverride::reading_at_ms(1'700'000'000'123); });
  auto commit = prepare(store, "Edit", scope_of({"t1"}));
  ASSERT_TRUE(commit) << commit.error().message();
  EXPECT_EQ(commit->created_at_utc_ms, 1'700'000'000'123);
  EXPECT_TRUE(commit->id.starts_with("desktop_1700000000123_")) << commit->id;
}

TEST(DesktopCommit, ChainsParentsAndHasUniqueCounterIds) {
  auto store = memory_store();
  auto first = prepare(store, "Edit", scope_of({"t1"}));
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_FALSE(first->parent_id.has_value());
  ASSERT_TRUE(write(store, *first));
  auto second = prepare(store, "Edit", scope_of({"t1"}));
  auto third = prepare(store, "Edit", scope_of({"t1"}));
  ASSERT_TRUE(second && third);
  EXPECT_EQ(second->parent_id, first->id);
  EXPECT_NE(second->id, third->id);
  for (const auto* c : {&*first, &*second}) {
    EXPECT_TRUE(c->id.starts_with("desktop_"));
    auto counter = c->id.substr(c->id.rfind('_') + 1);
    EXPECT_EQ(counter.size(), 20u) << c->id;
    EXPECT_EQ(c->short_id.size(), 7u);
  }
  ASSERT_TRUE(write(store, *second));
  EXPECT_EQ(testing::text_of(store, "SELECT head_commit_id FROM project_commit_heads"), second->id);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commit_list_metadata"), 2);
}

TEST(DesktopCommit, FormatsIdWithPaddedCounter) {
  EXPECT_EQ(format_desktop_commit_id(1718000000000, 4242, 7), "desktop_1718000000000_4242_00000000000000000007");
}

TEST(DesktopCommit, StaleParentIsRefusedAtWrite) {
  auto store = memory_store();
  auto a = prepare(store, "Edit", scope_of({"t1"}));
  auto b = prepare(store, "Edit", scope_of({"t1"}));
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(write(store, *a));
  auto refused = write(store, *b);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is<ModelError::ParentMismatch>());
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), 1);
}

TEST(DesktopCommit, ChangedObjectsAreCutAt64) {
  auto store = memory_store();
  std::vector<std::string> tables, fields;
  for (int i = 0; i < 40; ++i) tables.push_back("t" + std::to_string(i));
  for (int i = 0; i < 40; ++i) fields.push_back("f" + std::to_string(i));
  auto c = prepare(store, "Edit", scope_of(tables, fields));
  ASSERT_TRUE(c) << c.error().message();
  ASSERT_EQ(c->changed_object_ids.size(), 64u);
  EXPECT_EQ(c->changed_object_ids[39], "t39");
  EXPECT_EQ(c->changed_object_ids[40], "f0");
  EXPECT_EQ(c->changed_object_ids[63], "f23");
}

TEST(DesktopCommit, RefusesBadMessagesAndScopes) {
  auto store = memory_store();
  struct Case {
    std::string message;
    CommitScope scope;
    CommitKind kind;
    ModelError expected;
  };
  std::vector<Case> cases = {
      {std::string(240, 'm'), scope_of({"t"}), CommitKind::ManualEditBatch, ModelError::InvalidValue{"none"}},
      {std::string(241, 'm'), scope_of({"t"}), CommitKind::ManualEditBatch, ModelError::InvalidValue{"commit message"}},
      {"   ", scope_of({"t"}), CommitKind::ManualEditBatch, ModelError::EmptyValue{"commit message"}},
      {"Edit", scope_of({}), CommitKind::ManualEditBatch, ModelError::InvalidValue{"commit scope"}},
      {"Resize column", scope_of({}), CommitKind::ViewChanged, ModelError::InvalidValue{"none"}},
      {"Edit", scope_of({"bad-id"}), CommitKind::ManualEditBatch, ModelError::InvalidValue{"commit changed objects"}},
  };
  for (const auto& c : cases) {
    auto r = prepare(store, c.message, c.scope, c.kind);
    if (c.expected == ModelError(ModelError::InvalidValue{"none"})) {
      EXPECT_TRUE(r) << c.message.size();
    } else {
      ASSERT_FALSE(r) << c.message;
      EXPECT_EQ(r.error(), c.expected);
    }
  }
}

TEST(DesktopCommit, SourceFollowsAttributionAndAgentFlag) {
  auto store = memory_store();
  using C = model::AttributionChannel;
  struct Case {
    C channel;
    bool agent_flag;
    CommitSource expected;
  };
  std::vector<Case> cases = {
      {C::Desktop{}, false, CommitSource{}},
      {C::Desktop{}, true, CommitSource{CommitSource::Kind::Agent, {}, {}}},
      {C::Agent{"claude", "sess_1"}, false, CommitSource{CommitSource::Kind::Agent, "claude", "sess_1"}},
      {C::Agent{"claude", "bad session"}, true, CommitSource{CommitSource::Kind::Agent, "claude", {}}},
      {C::Mcp{}, true, CommitSource{CommitSource::Kind::Mcp, {}, {}}},
      {C::Api{}, false, CommitSource{CommitSource::Kind::Api, {}, {}}},
      {C::CloudWorker{}, false, CommitSource{CommitSource::Kind::CloudWorker, {}, {}}},
  };
  for (const auto& c : cases) {
    model::AttributionScope scope(model::new_attribution("user_7", c.channel));
    auto commit = prepare(store, "Edit", scope_of({"t"}), CommitKind::ManualEditBatch, c.agent_flag);
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->source, c.expected);
    EXPECT_EQ(commit->actor_id, "user_7");
  }
}

TEST(DesktopCommit, WriteInsideOuterTransactionCommitsNothingByItself) {
  auto store = memory_store();
  ASSERT_TRUE(store.connection().exec("BEGIN IMMEDIATE"));
  auto c = prepare(store, "Edit", scope_of({"t"}));
  ASSERT_TRUE(c);
  ASSERT_TRUE(write(store, *c));
  EXPECT_TRUE(store.connection().in_transaction());
  ASSERT_TRUE(store.connection().exec("ROLLBACK"));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), 0);
}

class KeyedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto key = testing::test_key(3);
    auto opened = open_workspace_database(dir_.path() / "ws.db", key);
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
  }
  testing::TempFolder dir_;
  std::optional<WorkspaceStore> store_;
};

TEST_F(KeyedStore, RestorePointsFollowTableAndMessage) {
  auto& store = *store_;
  auto created = create_table_command(store, std::string("People"));
  ASSERT_TRUE(created) << created.error().message();
  // A table being created has no restore point.
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM vc_snapshot_manifests"), 0);

  auto rename = prepare(store, "Rename table", scope_of({*created}), CommitKind::TableRenamed);
  ASSERT_TRUE(rename);
  EXPECT_EQ(rename->snapshot_ref, "snap_" + rename->id);

  auto resize = prepare(store, "Resize column", scope_of({*created}), CommitKind::ViewChanged);
  ASSERT_TRUE(resize);
  EXPECT_FALSE(resize->snapshot_ref.has_value());
  auto create_view = prepare(store, "Create view", scope_of({*created}), CommitKind::ViewChanged);
  ASSERT_TRUE(create_view);
  EXPECT_TRUE(create_view->snapshot_ref.has_value());

  auto multi = prepare(store, "Edit", scope_of({*created, "missing_table"}));
  ASSERT_TRUE(multi);
  EXPECT_FALSE(multi->snapshot_ref.has_value());
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM vc_snapshot_manifests WHERE manifest_id = 'snap_" + multi->id +
                                  "_" + *created + "'"),
            1);
}

TEST_F(KeyedStore, FailedRenameKeepsRestorePointAndWritesNoCommit) {
  auto& store = *store_;
  auto created = create_table_command(store, std::string("People"));
  ASSERT_TRUE(created);
  ASSERT_TRUE(run_sql(store.connection(), "INSERT INTO workspaces (id, name) VALUES ('other_ws', 'Other')") || true);
  ASSERT_TRUE(run_sql(store.connection(), "UPDATE local_tables SET workspace_id = 'other_ws' WHERE id = ?1", *created));
  auto commits_before = count_rows(store, "SELECT COUNT(*) FROM commits");
  auto renamed = rename_table(store, *created, "New");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error(), ModelError(ModelError::InvalidValue{"table"}));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), commits_before);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM vc_snapshot_manifests"), 1);
}

TEST_F(KeyedStore, RefusedClearCellsLeavesNoRestorePointOrCommit) {
  auto& store = *store_;
  auto created = create_table_command(store, std::string("People"));
  ASSERT_TRUE(created);
  auto commits_before = count_rows(store, "SELECT COUNT(*) FROM commits");
  struct Case {
    std::vector<CellRef> cells;
    std::string refused;
  };
  for (const auto& c : std::vector<Case>{
           {{}, "cells"}, {{{"rec_a", "f_x"}, {"rec_a", "f_x"}}, "cell"}, {{{"rec a", "f_x"}}, "record"}}) {
    auto cleared = clear_cells(store, *created, c.cells);
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), ModelError(ModelError::InvalidValue{c.refused}));
  }
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), commits_before);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM vc_snapshot_manifests"), 0);
}

}  // namespace
}  // namespace korvell::storage
