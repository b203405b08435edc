#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/history/commit_record.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/commit_reader.hpp"
#include "history_fixture.hpp"

namespace korvell::storage {
namespace {

using history_testing::count_rows;
using history_testing::memory_store;
using history_testing::text_of;

CommitRecord record(std::string id, std::optional<std::string> parent = std::nullopt) {
  CommitRecord c;
  c.id = std::move(id);
  c.parent_id = std::move(parent);
  c.actor_id = "user_1";
  c.message = "Edit";
  c.scope.table_ids = {"t1"};
  c.summary.cells_updated = 1;
  c.created_at_utc_ms = 1000;
  c.short_id = "abc1234";
  return c;
}

Result<void> write(WorkspaceStore& store, const CommitRecord& c) {
  auto tx = begin_write_transaction(store.connection());
  if (!tx) return std::unexpected(tx.error());
  if (auto ok = write_commit(store.connection(), store.workspace_id(), c); !ok) return ok;
  return tx->commit();
}

TEST(CommitLog, HeadChecksAndListingRows) {
  auto store = memory_store();
  auto named_parent = write(store, record("c0", "ghost"));
  ASSERT_FALSE(named_parent);
  EXPECT_EQ(named_parent.error(), ModelError(ModelError::ParentMismatch{std::nullopt, "ghost"}));

  auto first = record("c1");
  first.scope.table_ids = {"tb", "ta", "tb"};
  ASSERT_TRUE(write(store, first));
  EXPECT_EQ(text_of(store, "SELECT head_commit_id FROM project_commit_heads"), "c1");
  EXPECT_EQ(text_of(store,
                    "SELECT group_concat(table_id, ',') FROM (SELECT table_id FROM commit_table_scope "
                    "WHERE commit_id = 'c1' ORDER BY rowid)"),
            "ta,tb");
  EXPECT_EQ(count_rows(store,
                       "SELECT append_seq = (SELECT rowid FROM commits WHERE id = 'c1') FROM "
                       "commit_list_metadata WHERE commit_id = 'c1'"),
            1);
  // Prepared against the old head, after another commit moved it.
  auto second = record("c2", "c1");
  second.short_id = "abc1235";
  ASSERT_TRUE(write(store, second));
  auto stale = record("c3", "c1");
  stale.short_id = "abc1236";
  auto refused = write(store, stale);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ModelError(ModelError::ParentMismatch{"c2", "c1"}));
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commits"), 2);
  EXPECT_EQ(count_rows(store, "SELECT COUNT(*) FROM commit_list_metadata"), 2);
}

TEST(CommitLog, TakenShortIdIsDrawnAgainOtherClashesFail) {
  auto store = memory_store();
  ASSERT_TRUE(write(store, record("c1")));
  auto clash = record("c2", "c1");  // same short id
  ASSERT_TRUE(write(store, clash));
  auto stored = text_of(store, "SELECT short_id FROM commits WHERE id = 'c2'");
  ASSERT_TRUE(stored);
  EXPECT_NE(*stored, "abc1234");
  EXPECT_TRUE(is_commit_short_id(*stored));

  auto job = record("c3", "c2");
  job.short_id = "abc1237";
  job.kind = CommitKind::ListImportApplied;
  job.scope.job_id = "job_1";
  ASSERT_TRUE(write(store, job));
  EXPECT_EQ(text_of(store, "SELECT list_import_job_id FROM commits WHERE id = 'c3'"), "job_1");
  auto again = record("c4", "c3");
  again.short_id = "abc1238";
  again.kind = CommitKind::ListImportApplied;
  again.scope.job_id = "job_1";
  auto refused = write(store, again);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ModelError(ModelError::StorageFailed{}));
}

TEST(CommitLog, RecordRulesInOrder) {
  struct Case {
    const char* name;
    std::function<void(CommitRecord&)> change;
    ModelError expected;
  };
  std::vector<Case> cases = {
      {"layout 1", [](CommitRecord& c) { c.schema_version = 1; }, ModelError::InvalidSchemaVersion{2, 1}},
      {"blank id", [](CommitRecord& c) { c.id = "   "; }, ModelError::EmptyValue{"commit id"}},
      {"spaced id", [](CommitRecord& c) { c.id = "a b"; }, ModelError::InvalidValue{"commit"}},
      {"blank message before short id",
       [](CommitRecord& c) {
         c.message = " ";
         c.short_id = "bad";
       },
       ModelError::EmptyValue{"commit message"}},
      {"short id", [](CommitRecord& c) { c.short_id = "abcdefi"; }, ModelError::InvalidValue{"commit short id"}},
      {"blank parent", [](CommitRecord& c) { c.parent_id = " "; }, ModelError::EmptyValue{"commit parent"}},
      {"message 241 bytes", [](CommitRecord& c) { c.message = std::string(241, 'm'); },
       ModelError::InvalidValue{"commit message"}},
      {"no table", [](CommitRecord& c) { c.scope.table_ids.clear(); }, ModelError::InvalidValue{"commit scope"}},
      {"note 513 bytes", [](CommitRecord& c) { c.summary.note = std::string(513, 'n'); },
       ModelError::InvalidValue{"commit summary"}},
      {"time 0", [](CommitRecord& c) { c.created_at_utc_ms = 0; }, ModelError::InvalidValue{"utc timestamp millis"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto c = record("c1");
    tc.change(c);
    auto checked = check_commit_record(c);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), tc.expected);
  }
  auto ok = record("c1");
  ok.message = std::string(240, 'm');
  ok.kind = CommitKind::ViewChanged;
  ok.scope.table_ids.clear();
  EXPECT_TRUE(check_commit_record(ok));
}

TEST(CommitLog, EphemeralChangeIsRefused) {
  auto store = memory_store();
  auto c = record("c1");
  c.kind = CommitKind::ViewChanged;
  c.message = "Resize column";
  auto refused = write(store, c);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ModelError(ModelError::InvalidValue{"commit"}));
}

TEST(CommitLog, StoredFormsReadBack) {
  auto store = memory_store();
  auto c = record("c1");
  c.source = CommitSource{CommitSource::Kind::Agent, std::nullopt, std::nullopt};
  c.summary.note = "n";
  ASSERT_TRUE(write(store, c));
  EXPECT_EQ(text_of(store, "SELECT source_json FROM commits"), R"({"agent":{}})");
  EXPECT_EQ(text_of(store, "SELECT summary_json FROM commits"),
            R"({"rows_added":0,"rows_updated":0,"rows_deleted":0,"fields_added":0,"fields_updated":0,)"
            R"("cells_updated":1,"external_calls":0,"outcomes_found":0,"outcomes_empty":0,"outcomes_skipped":0,)"
            R"("outcomes_needs_review":0,"outcomes_failed":0,"note":"n"})");
  auto read = read_commit(store.connection(), "c1");
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_TRUE(*read);
  EXPECT_EQ(**read, c);
  auto none = read_commit(store.connection(), "nope");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(CommitLog, ReadersTakeOlderShapesAndRefuseBrokenOnes) {
  auto legacy = decode_commit_summary_record(
      R"({"rows_added":0,"rows_updated":0,"rows_deleted":0,"fields_added":0,"fields_updated":0,)"
      R"("cells_updated":0,"external_calls":0,"note":"legacy commit","extra":[1,{"x":2}]})");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->note, "legacy commit");
  EXPECT_EQ(legacy->outcomes_failed, 0u);
  EXPECT_FALSE(legacy->run_outcome);
  EXPECT_FALSE(decode_commit_summary_record(R"({"rows_added":0})"));
  EXPECT_FALSE(decode_commit_summary_record(
      R"({"rows_added":0,"rows_added":1,"rows_updated":0,"rows_deleted":0,"fields_added":0,"fields_updated":0,)"
      R"("cells_updated":0,"external_calls":0})"));

  auto scope = decode_commit_scope_record(R"({"table_ids":["t"],"field_ids":[],"record_sample_ids":[],"x":1})");
  ASSERT_TRUE(scope);
  EXPECT_FALSE(scope->job_id);
  EXPECT_FALSE(decode_commit_scope_record(R"({"table_ids":["t"],"field_ids":[]})"));

  struct SourceCase {
    const char* text;
    std::optional<CommitSource> expected;
  };
  using K = CommitSource::Kind;
  std::vector<SourceCase> sources = {
      {R"("desktop")", CommitSource{K::Desktop, {}, {}}},
      {R"("agent")", CommitSource{K::Agent, {}, {}}},
      {R"({"agent":{}})", CommitSource{K::Agent, {}, {}}},
      {R"({"agent":{"provider":"codex","session_id":"s1"}})", CommitSource{K::Agent, "codex", "s1"}},
      {R"({"agent":{"provider":"unknown_bot","session_id":"s1"}})", CommitSource{K::Agent, {}, "s1"}},
      {R"("phone")", std::nullopt},
      {R"({"other":{}})", std::nullopt},
      {R"({"agent":{},"agent":{}})", std::nullopt},
  };
  for (const auto& tc : sources) {
    SCOPED_TRACE(tc.text);
    auto source = decode_commit_source(tc.text);
    if (tc.expected) {
      ASSERT_TRUE(source);
      EXPECT_EQ(*source, *tc.expected);
    } else {
      ASSERT_FALSE(source);
      EXPECT_EQ(source.error(), ModelError(ModelError::StorageFailed{}));
    }
  }
}

TEST(CommitLog, StoredRowsBreakingRulesDoNotRead) {
  auto store = memory_store();
  ASSERT_TRUE(write(store, record("c1")));
  auto& c = store.connection();
  ASSERT_TRUE(c.exec("UPDATE commits SET schema_version = 1"));
  auto layout = read_commit(c, "c1");
  ASSERT_FALSE(layout);
  EXPECT_EQ(layout.error(), ModelError(ModelError::InvalidSchemaVersion{2, 1}));
  ASSERT_TRUE(c.exec("UPDATE commits SET schema_version = 2, short_id = 'BAD', message = ' '"));
  auto blank = read_commit(c, "c1");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), ModelError(ModelError::EmptyValue{"commit message"}));
  ASSERT_TRUE(c.exec("UPDATE commits SET message = 'Edit'"));
  auto short_id = read_commit(c, "c1");
  ASSERT_FALSE(short_id);
  EXPECT_EQ(short_id.error(), ModelError(ModelError::InvalidValue{"commit short id"}));
  ASSERT_TRUE(c.exec("UPDATE commits SET short_id = 'abc1234', kind_json = '\"MANUAL_EDIT_BATCH\"'"));
  auto kind = read_commit(c, "c1");
  ASSERT_FALSE(kind);
  EXPECT_EQ(kind.error(), ModelError(ModelError::StorageFailed{}));
}

}  // namespace
}  // namespace korvell::storage
