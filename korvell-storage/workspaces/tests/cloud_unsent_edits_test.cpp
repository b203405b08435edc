#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "storage/workspaces/cloud/unsent_edits_export.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class UnsentEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = fresh_held_store(dir / "projects" / "ws_u.sqlite3", test_key(2));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    store.emplace(std::move(*made));
    audit = [this](std::string_view summary, bool completed) -> Result<void> {
      audits.push_back(std::string(completed ? "done " : "preview ") + std::string(summary));
      return {};
    };
  }
  std::string operation(const std::string& id, bool with_commit) {
    return "{\"payload\":{\"kind\":\"delete_table\",\"table_id\":\"t1\"},\"id\":\"" + id +
           "\",\"idempotency_key\":\"k\",\"workspace_id\":\"" + store->workspace_id() +
           "\",\"table_id\":\"t1\",\"actor_id\":\"a\",\"parent_commit_id\":null," +
           (with_commit ? "\"commit_id\":\"c1\"," : "") + "\"created_at_utc_ms\":5}";
  }
  void row(const std::string& id, const std::string& state, const std::string& error = "", bool with_commit = true) {
    auto stmt = store->connection()
                    .prepare(
                        "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, "
                        "local_commit_id, created_at_utc_ms, push_state, push_attempts, last_error_redacted) "
                        "VALUES (?1, 'w', ?1, ?2, 'c1', 9, ?3, 2, NULLIF(?4, ''))")
                    .value();
    ASSERT_TRUE(stmt.bind(1, std::string_view(id)));
    std::string payload = operation(id, with_commit);
    ASSERT_TRUE(stmt.bind(2, std::string_view(payload)));
    ASSERT_TRUE(stmt.bind(3, std::string_view(state)));
    ASSERT_TRUE(stmt.bind(4, std::string_view(error)));
    ASSERT_TRUE(stmt.run());
  }
  std::filesystem::path destination() const { return dir / "Unsent edits.jsonl"; }
  std::size_t files_in_folder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
  }

  TempFolder dir;
  std::optional<WorkspaceStore> store;
  ExportAuditRecorder audit;
  std::vector<std::string> audits;
};

TEST_F(UnsentEditsTest, EmptyOutboxSavesAnEmptyFile) {
  auto preview = preview_unsent_edits(*store, audit).value();
  EXPECT_EQ(preview.file_name, "Unsent edits.jsonl");
  EXPECT_EQ(preview.op_count, 0u);
  EXPECT_EQ(preview.last_row, 0);
  EXPECT_EQ(save_unsent_edits(*store, preview, destination(), audit).value(), 0u);
  EXPECT_EQ(read_file(destination()), "");
  EXPECT_EQ(audits, (std::vector<std::string>{"preview {\"kind\":\"unsent_edits\",\"op_count\":0,\"byte_count\":0}",
                                              "done {\"kind\":\"unsent_edits\",\"op_count\":0,\"byte_count\":0}"}));
}

TEST_F(UnsentEditsTest, EveryUnsentRowBecomesOneLine) {
  row("o1", "pending");
  row("o2", "inflight", "", false);
  row("o3", "failed", "quarantined: payload");
  row("o4", "failed", "timeout");
  row("o5", "acked");
  auto preview = preview_unsent_edits(*store, audit).value();
  EXPECT_EQ(preview.op_count, 4u);
  auto written = save_unsent_edits(*store, preview, destination(), audit);
  ASSERT_TRUE(written.has_value());
  const std::string text = read_file(destination());
  EXPECT_EQ(*written, text.size());
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "{\"outbox_id\":\"o1\",\"local_commit_id\":\"c1\",\"created_at_utc_ms\":9,\"state\":\"pending\","
            "\"push_attempts\":2,\"operation\":{\"id\":\"o1\",\"idempotency_key\":\"k\",\"workspace_id\":\"" +
                store->workspace_id() +
                "\",\"table_id\":\"t1\",\"actor_id\":\"a\",\"parent_commit_id\":null,\"commit_id\":\"c1\","
                "\"created_at_utc_ms\":5,\"payload\":{\"kind\":\"delete_table\",\"table_id\":\"t1\"}}}");
  EXPECT_NE(lines[1].find("\"parent_commit_id\":null,\"created_at_utc_ms\":5"), std::string::npos);
  EXPECT_NE(lines[2].find("\"state\":\"quarantined\""), std::string::npos);
  EXPECT_NE(lines[3].find("\"state\":\"failed\""), std::string::npos);
}

TEST_F(UnsentEditsTest, ChangedOutboxOrOtherWorkspaceLeavesNoFile) {
  row("o1", "pending");
  row("o2", "pending");
  auto preview = preview_unsent_edits(*store, audit).value();
  // Moving between unsent states changes nothing; an acknowledgement does.
  ASSERT_TRUE(store->connection().exec("UPDATE sync_outbox SET push_state = 'inflight' WHERE id = 'o1'"));
  ASSERT_TRUE(save_unsent_edits(*store, preview, destination(), audit).has_value());
  std::filesystem::remove(destination());
  ASSERT_TRUE(store->connection().exec("UPDATE sync_outbox SET push_state = 'acked' WHERE id = 'o2'"));
  auto stale = save_unsent_edits(*store, preview, destination(), audit);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(),
            (model::UserError{"KORVELL_EXPORT_STALE_PREVIEW", "The export changed. Preview it again before saving."}));
  auto other = preview;
  other.workspace_id = "ws_other";
  EXPECT_EQ(save_unsent_edits(*store, other, destination(), audit).error(),
            (model::UserError{"KORVELL_AUTH_UNAUTHORIZED", "Workspace access is unavailable."}));
  EXPECT_FALSE(entry_exists(destination()));
  EXPECT_EQ(files_in_folder(), 1u);  // only the projects folder

  auto unwritable = dir / "missing" / "out.jsonl";
  auto fresh = preview_unsent_edits(*store, audit).value();
  EXPECT_EQ(save_unsent_edits(*store, fresh, unwritable, audit).error(),
            (model::UserError{"KORVELL_EXPORT_FILE", "Korvell could not write the export file."}));
}

TEST_F(UnsentEditsTest, OperationsOfAnotherWorkspaceStopTheSave) {
  ASSERT_TRUE(store->connection().exec(
      "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, push_state) "
      "VALUES ('bad', 'w', 'k', '{\"id\":\"bad\"}', 1, 'pending')"));
  auto preview = preview_unsent_edits(*store, audit).value();
  auto r = save_unsent_edits(*store, preview, destination(), audit);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), (model::UserError{"KORVELL_STORAGE_ERROR", "Korvell could not complete that action."}));
  EXPECT_FALSE(entry_exists(destination()));
  EXPECT_EQ(files_in_folder(), 1u);  // the temporary file is gone too
}

TEST_F(UnsentEditsTest, RowLimitIsInclusive) {
  ASSERT_TRUE(store->connection().exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
      "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, push_state) "
      "SELECT 'o' || i, 'w', 'k' || i, '{}', 1, 'pending' FROM n"));
  EXPECT_EQ(unsent_outbox_totals(*store).value().count, 100000u);
  row("one_more", "pending");
  auto r = preview_unsent_edits(*store, audit);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), (model::UserError{"KORVELL_EXPORT_TOO_LARGE", "This export is over 100,000 rows or 50 MB."}));
}

}  // namespace
}  // namespace korvell::storage
