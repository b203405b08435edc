#include <gtest/gtest.h>

#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/rows/row_deletion.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

class RowDeletionTest : public testing::WorkspaceFixture {
 protected:
  struct Deleted {
    std::string commit_id;
    std::uint64_t deleted = 0;
  };
  // What the "Delete rows" command does: its commit, its audit event, the core.
  Result<Deleted> delete_rows(const std::string& table, const std::vector<std::string>& record_ids) {
    if (auto ok = validate_record_ids(record_ids); !ok) return std::unexpected(ok.error());
    CommitSummaryRecord summary;
    summary.rows_deleted = record_ids.size();
    auto c =
        prepare_change(store(), ChangeSpec{"Delete rows", CommitKind::ManualEditBatch, commit_scope_for_table(table),
                                           summary, ChangeOrigin::User, RestorePoint::Skip});
    if (!c) return std::unexpected(c.error());
    auto audit = delete_rows_audit_event(workspace(), table, record_ids, c->id, 1700000000000);
    auto n = delete_rows_in_commit(store(), workspace(), table, record_ids, *c, audit);
    if (!n) return std::unexpected(n.error());
    return Deleted{c->id, *n};
  }
  void add_rows(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) add_record(id(i), {});
  }
  static std::string id(std::size_t i) {
    std::string n = std::to_string(i);
    return "rec_" + std::string(4 - n.size(), '0') + n;
  }
  std::vector<std::string> ids(std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(id(i));
    return out;
  }
};

TEST_F(RowDeletionTest, ListRulesRefuseBeforeAnyWrite) {
  add_rows(2);
  struct Case {
    std::string table;
    std::vector<std::string> ids;
    ModelError error;
  };
  const std::vector<Case> cases = {
      {table_id_, {}, ModelError::InvalidValue{"records"}},
      {table_id_, {id(0), id(0)}, ModelError::InvalidValue{"record"}},
      {table_id_, {"rec-0"}, ModelError::InvalidValue{"record"}},
      {"table_missing", {id(0)}, ModelError::InvalidValue{"table"}},
  };
  for (const auto& c : cases) EXPECT_EQ(delete_rows(c.table, c.ids).error(), c.error);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Delete rows'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 2);
}

TEST_F(RowDeletionTest, TheFirstOffendingIdInByteOrderDecides) {
  add_rows(1);
  std::string other = create_table_command(store(), std::string("Other")).value();
  ASSERT_TRUE(store().write([&]() -> Result<void> { return ensure_record_row(store(), "rec_b", other, 0, 1, true); }));
  EXPECT_EQ(delete_rows(table_id_, {id(0), "rec_c", "rec_b"}).error(), ModelError::InvalidValue{"record table"});
  EXPECT_EQ(delete_rows(table_id_, {id(0), "rec_a", "rec_b"}).error(), ModelError::InvalidValue{"record"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Delete rows'"), 0);
}

TEST_F(RowDeletionTest, DeletesRenumbersAndAudits) {
  add_rows(70);
  auto deleted = delete_rows(table_id_, ids(0, 70));
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_EQ(deleted->deleted, 70u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 0);
  EXPECT_EQ(text("SELECT capability_json || action_json || decision_json FROM audit_events"),
            R"("Destructive""AgentToolExecuted""Approved")");
  EXPECT_EQ(count("SELECT json_array_length(object_ids_json) FROM audit_events"), 64);
  EXPECT_EQ(text("SELECT json_extract(object_ids_json, '$[0]') FROM audit_events"), table_id_);
  EXPECT_EQ(text("SELECT redacted_metadata_json FROM audit_events"),
            R"({"source":"ui","op":"delete_rows","table_id":")" + table_id_ + R"(","count":70})");
  EXPECT_EQ(text("SELECT commit_id FROM audit_events"), deleted->commit_id);
  EXPECT_NE(
      text("SELECT summary_json FROM commits WHERE id = '" + deleted->commit_id + "'")->find(R"("rows_deleted":70)"),
      std::string::npos);
  EXPECT_TRUE(outbox().empty());
}

TEST_F(RowDeletionTest, CloudWorkspacesGetChunksOfAHundred) {
  add_rows(160);
  bind_cloud();
  auto result = delete_rows(table_id_, ids(0, 150));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  auto deleted = *result;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 10);
  EXPECT_EQ(count("SELECT MAX(position) FROM local_records"), 9);
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, deleted.commit_id + "_op0");
  EXPECT_EQ(rows[1].id, deleted.commit_id + "_op1");
  EXPECT_EQ(text_of(rows[1].operation, "parent_commit_id"), rows[0].id);
  EXPECT_EQ(rows[0].operation.get("payload")->get("record_ids")->as_array().size(), 100u);
  EXPECT_EQ(rows[1].operation.get("payload")->get("record_ids")->as_array().size(), 50u);
}

TEST_F(RowDeletionTest, CoreChecksTheCommitAndJoinsAnOpenTransaction) {
  add_rows(2);
  auto wrong = prepare_change(store(), ChangeSpec{"Delete rows",
                                                  CommitKind::FieldDeleted,
                                                  commit_scope_for_table(table_id_),
                                                  {},
                                                  ChangeOrigin::User,
                                                  RestorePoint::Skip})
                   .value();
  EXPECT_EQ(delete_rows_in_commit(store(), workspace(), table_id_, {id(0)}, wrong, std::nullopt).error(),
            ModelError::InvalidValue{"commit kind"});
  auto narrow = prepare_change(store(), ChangeSpec{"Delete rows",
                                                   CommitKind::ManualEditBatch,
                                                   commit_scope_for_table("table_other"),
                                                   {},
                                                   ChangeOrigin::User,
                                                   RestorePoint::Skip})
                    .value();
  EXPECT_EQ(delete_rows_in_commit(store(), workspace(), table_id_, {id(0)}, narrow, std::nullopt).error(),
            ModelError::InvalidValue{"commit scope"});

  auto good = prepare_change(store(), ChangeSpec{"Delete rows",
                                                 CommitKind::ManualEditBatch,
                                                 commit_scope_for_table(table_id_),
                                                 {},
                                                 ChangeOrigin::User,
                                                 RestorePoint::Skip})
                  .value();
  ASSERT_TRUE(db().exec("BEGIN IMMEDIATE"));
  auto one = delete_rows_in_commit(store(), workspace(), table_id_, {id(0)}, good, std::nullopt);
  ASSERT_TRUE(one.has_value()) << one.error().message();
  EXPECT_EQ(*one, 1u);
  EXPECT_TRUE(db().in_transaction());
  ASSERT_TRUE(db().exec("ROLLBACK"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 2);
}

}  // namespace
}  // namespace korvell::storage
