#include <gtest/gtest.h>

#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/rows/dedupe/dedupe_index.hpp"
#include "storage/tables/rows/import_writes.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "storage/tables/rows/row_import.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;

class RowImportTest : public testing::WorkspaceFixture {
 protected:
  RowImport request(std::size_t rows, std::vector<FieldDef> fields = {}) {
    RowImport r{table_id_, std::move(fields), {}};
    for (std::size_t i = 0; i < rows; ++i) {
      RecordRow row;
      row.id = "imp_" + std::to_string(i);
      row.table_id = table_id_;
      row.fields[name_id()] = CellValue::text("Name " + std::to_string(i));
      r.rows.push_back(std::move(row));
    }
    return r;
  }
  std::string name_id() { return schema().fields.at(0).id; }
  CommitRecord import_commit(std::size_t rows, std::size_t fields) {
    CommitScope scope = commit_scope_for_table(table_id_);
    scope.job_id = "job_1";
    CommitSummaryRecord summary;
    summary.rows_added = rows;
    summary.fields_added = fields;
    return prepare_change(store(), ChangeSpec{"Import rows", CommitKind::ImportApplied, scope, summary,
                                              ChangeOrigin::User, RestorePoint::Skip})
        .value();
  }
  AuditEvent audit() {
    AuditEvent event;
    event.actor_id = "local";
    event.workspace_id = workspace();
    event.capability = AuditCapability::Import;
    event.request_id = "import_job_1";
    event.created_at_utc_ms = 1700000000000;
    event.redacted_metadata = "{}";
    return event;
  }
  Result<ImportOutcome> run(const RowImport& r, std::optional<CommitRecord> c = std::nullopt,
                            std::vector<std::string> run_after = {}) {
    return import_rows(store(), workspace(), r, c ? *c : import_commit(r.rows.size(), r.fields.size()), audit(),
                       run_after, true);
  }
};

TEST_F(RowImportTest, AppendsRowsAndCreatesTheirFields) {
  add_record("rec_old", {{name_id(), R"("Old")"}});
  FieldDef city{"f_city", "city", "City", model::FieldType::Text{}};
  FieldDef blank{"f_blank", "blank", "Blank", model::FieldType::Text{}};
  RowImport r = request(3, {city, blank});
  r.rows[1].fields["f_city"] = CellValue::text("Oslo");
  r.rows[2].fields["f_blank"] = CellValue::null();
  auto outcome = run(r);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  EXPECT_TRUE(outcome->skipped_record_ids.empty());
  EXPECT_TRUE(outcome->removed_record_ids.empty());
  EXPECT_EQ(count("SELECT position FROM local_records WHERE id = 'imp_0'"), 1);
  EXPECT_EQ(count("SELECT position FROM local_records WHERE id = 'imp_2'"), 3);
  EXPECT_EQ(count("SELECT record_count FROM local_table_stats"), 4);
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = 'f_city'"), 1);
  EXPECT_EQ(text("SELECT fields ->> '$.f_city' FROM local_record_data WHERE record_id = 'imp_1'"), "Oslo");
  EXPECT_EQ(text("SELECT json(fields) FROM local_record_data WHERE record_id = 'imp_0'"),
            R"({")" + name_id() + R"(":"Name 0"})");
  // A field gets its search slot with its first value; one left empty gets none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_field_slots WHERE field_id = 'f_city'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_field_slots WHERE field_id = 'f_blank'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_cells_fts WHERE local_search_cells_fts MATCH 'Osl'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_cells_fts WHERE local_search_cells_fts MATCH '\"e 2\"'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_write_owner"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE id = '" + outcome->commit.id + "'"), 1);
}

TEST_F(RowImportTest, RefusalsBeforeTheTransaction) {
  add_field("f_email", "Email");
  auto padded = request(1, {FieldDef{"f_a", "a", "Tag", model::FieldType::Text{}},
                            FieldDef{"f_b", "b", " Tag ", model::FieldType::Text{}}});
  auto same_key = request(1, {FieldDef{"f_new", "f_email", "Other", model::FieldType::Text{}}});
  auto other_table = request(2);
  other_table.rows[1].table_id = "table_other";
  auto repeated = request(2);
  repeated.rows[1].id = "imp_0";
  auto bad_cell = request(1);
  bad_cell.rows[0].fields["f_unknown"] = CellValue::text("x");
  struct Case {
    std::string name;
    RowImport request;
    std::optional<CommitRecord> commit;
    std::vector<std::string> run_after;
    ModelError error;
  };
  const std::vector<Case> cases = {
      {"no rows", request(0), std::nullopt, {}, ModelError::InvalidValue{"import rows"}},
      {"labels equal when trimmed", padded, std::nullopt, {}, ModelError::InvalidValue{"field label"}},
      {"key of an existing field", same_key, std::nullopt, {}, ModelError::InvalidValue{"field"}},
      {"row of another table", other_table, std::nullopt, {}, ModelError::InvalidValue{"record table"}},
      {"repeated record", repeated, std::nullopt, {}, ModelError::InvalidValue{"record"}},
      {"summary count", request(9), import_commit(10, 0), {}, ModelError::InvalidValue{"commit summary"}},
      {"run after a text field",
       request(1),
       std::nullopt,
       {"f_email"},
       ModelError::InvalidValue{"run after import fields"}},
      {"unknown cell field", bad_cell, std::nullopt, {}, ModelError::InvalidValue{"field"}},
  };
  for (const auto& c : cases) {
    auto result = run(c.request, c.commit, c.run_after);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Import rows'"), 0);
}

TEST_F(RowImportTest, AnExistingRecordIdRollsEverythingBack) {
  add_record("imp_1", {});
  auto result = run(request(3, {FieldDef{"f_new", "new", "New", model::FieldType::Text{}}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ModelError::InvalidValue{"record position"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_fields WHERE id = 'f_new'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
}

TEST_F(RowImportTest, AutoRunEventsForEveryFieldAndRecord) {
  auto ids = R"(["r1","r2","r3"])";
  ASSERT_TRUE(store().write([&]() -> Result<void> {
    return queue_import_auto_run_events(store(), table_id_, "job_7", {"f_a", "f_b"}, ids, 5);
  }));
  ASSERT_TRUE(store().write([&]() -> Result<void> {
    return queue_import_auto_run_events(store(), table_id_, "job_7", {"f_a", "f_b"}, ids, 6);
  }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM table_auto_run_events WHERE generation = 0 AND source = 'import:job_7'"), 6);
  std::vector<std::string> sixty, sixty_one;
  for (int i = 0; i < 61; ++i) (i < 60 ? sixty : sixty_one).push_back("f_" + std::to_string(i));
  sixty_one.insert(sixty_one.begin(), sixty.begin(), sixty.end());
  EXPECT_TRUE(queue_import_auto_run_events(store(), table_id_, "job_7", sixty, "[]", 5).has_value());
  EXPECT_EQ(queue_import_auto_run_events(store(), table_id_, "job_7", sixty_one, "[]", 5).error(),
            ModelError::InvalidValue{"run after import fields"});
  EXPECT_EQ(queue_import_auto_run_events(store(), table_id_, "job_7", {"f_a", "f_a"}, "[]", 5).error(),
            ModelError::InvalidValue{"run after import fields"});
  EXPECT_EQ(queue_import_auto_run_events(store(), table_id_, "job-7", {}, "[]", 5).error(),
            ModelError::InvalidValue{"import job"});
}

TEST_F(RowImportTest, MissingDataRowFailsAndReleasesTheSearchMark) {
  auto failed = store().write([&]() -> Result<void> {
    return write_imported_cells(store(), R"(["rec_none"])", {{"rec_none", "{}"}}, 5);
  });
  EXPECT_EQ(failed.error(), ModelError::StorageFailed{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_search_write_owner"), 0);
}

TEST_F(RowImportTest, CloudImportQueuesFieldsSeedsAndSummaryInOrder) {
  bind_cloud();
  auto outcome = run(request(
      2, {FieldDef{"f_a", "a", "A", model::FieldType::Text{}}, FieldDef{"f_b", "b", "B", model::FieldType::Number{}}}));
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  auto rows = outbox();
  std::vector<std::string> kinds;
  for (const auto& row : rows) kinds.push_back(text_of(*row.operation.get("payload"), "kind"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"upsert_field", "upsert_field", "seed_upsert_records", "import_summary"}));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].id, outcome->commit.id + "_op" + std::to_string(i));
  EXPECT_EQ(rows[1].operation.get("payload")->get("position")->as_number().text(), "2");
  EXPECT_EQ(rows[2].operation.get("payload")->get("records")->as_array().size(), 2u);
}

TEST_F(RowImportTest, DeduplicationAdjustsTheWrittenCommit) {
  add_field("f_email", "Email", model::FieldType::Email{});
  ASSERT_TRUE(store().write([&]() -> Result<void> {
    return write_table_dedupe(db(), table_id_, model::TableDedupe{true, {{"f_email"}}, true});
  }));
  ASSERT_TRUE(add_row(store(), table_id_, {{"f_email", CellValue::text("ada@example.com")}}).has_value());
  std::string old_id = text("SELECT id FROM local_records").value();
  RowImport r = request(3);
  r.rows[0].fields["f_email"] = CellValue::text("ADA@example.com");
  r.rows[1].fields["f_email"] = CellValue::text("bob@example.com");
  r.rows[2].fields["f_email"] = CellValue::text("cid@example.com");
  CommitRecord c = import_commit(3, 0);
  c.scope.record_sample_ids = {"imp_0", "imp_2", "rec_elsewhere"};
  auto outcome = run(r, c);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  // Keeping the newest row removes the stored one it repeats.
  EXPECT_EQ(outcome->removed_record_ids, std::vector<std::string>{old_id});
  EXPECT_TRUE(outcome->skipped_record_ids.empty());
  EXPECT_EQ(outcome->commit.summary.rows_added, 3u);
  EXPECT_EQ(outcome->commit.summary.rows_deleted, 1u);
  EXPECT_EQ(outcome->commit.summary.duplicates_removed, 1u);
  EXPECT_EQ(outcome->commit.scope.record_sample_ids, (std::vector<std::string>{"imp_0", "imp_2"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 3);
  EXPECT_EQ(count("SELECT position FROM local_records WHERE id = 'imp_0'"), 0);
  EXPECT_EQ(
      text("SELECT json_extract(summary_json, '$.rows_deleted') FROM commits WHERE id = '" + outcome->commit.id + "'"),
      "1");
  // The imported rows are keyed: the next import of a known e-mail replaces it again.
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_dedupe_keys WHERE record_id LIKE 'imp_%'"), 3);
}

}  // namespace
}  // namespace korvell::storage
