#include <gtest/gtest.h>

#include "platform/json/write.hpp"
#include "storage/enrichment/table_methods/answer_cells.hpp"
#include "storage/enrichment/table_methods/find_rows.hpp"
#include "storage/enrichment/table_methods/loaded_records.hpp"
#include "storage/enrichment/table_methods/match_key_index.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "table_methods_test_rows.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using testing::add_row;
using testing::count_rows;
using testing::text;

class FindRowsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    companies_ = testing::make_table(
        store_, "Companies",
        {testing::field("f_site", "Site", FieldType::Url{}), testing::field("f_mail", "Mail", FieldType::Email{}),
         testing::field("f_phone", "Phone", FieldType::Phone{}),
         testing::field("f_size", "Size", FieldType::Number{})});
  }
  Result<std::vector<FindRowsResult>> find(const std::string& field, std::vector<CellValue> values,
                                           std::uint64_t limit = 10, std::vector<std::string> returns = {}) {
    FindRowsInputs inputs{"src", companies_.id, field, std::move(returns), limit};
    return run_find_rows(store_, store_.workspace_id(), inputs, values);
  }
  std::int64_t keys(const std::string& extra = "") {
    return count_rows(store_, "SELECT count(*) FROM local_match_keys" + extra);
  }
  std::int64_t dirty() { return count_rows(store_, "SELECT count(*) FROM local_match_dirty"); }

  WorkspaceStore store_ = testing::memory_store();
  NewTablePlan companies_;
};

TEST_F(FindRowsStore, IndexIsBuiltLazilyAndKeptInStepWithWrites) {
  add_row(store_, companies_.id, "r1", {{"f_site", text("https://www.Acme.com/about")}});
  add_row(store_, companies_.id, "r2", {{"f_site", text("acme.com")}});
  add_row(store_, companies_.id, "r3", {{"f_size", CellValue::number(3)}});  // no site: no key
  EXPECT_EQ(dirty(), 0);  // no indexed field yet: writes leave no marks

  ASSERT_TRUE(ensure_match_index(store_, companies_.id, "f_site", FieldType::Url{}));
  EXPECT_EQ(keys(), 2);
  EXPECT_EQ(count_rows(store_, "SELECT count(DISTINCT match_key) FROM local_match_keys"), 1);
  EXPECT_EQ(dirty(), 0);

  // An edit of any field marks the record dirty; the next call re-keys it.
  add_row(store_, companies_.id, "r4", {{"f_site", text("other.org")}});
  EXPECT_EQ(dirty(), 1);
  ASSERT_TRUE(ensure_match_index(store_, companies_.id, "f_site", FieldType::Url{}));
  EXPECT_EQ(dirty(), 0);
  EXPECT_EQ(keys(), 3);

  // Deleting a record drops its keys without a call.
  ASSERT_TRUE(run_sql(store_.connection(), "DELETE FROM local_records WHERE id = 'r4'"));
  EXPECT_EQ(keys(), 2);

  // A different type (or options) rebuilds the field's keys.
  ASSERT_TRUE(ensure_match_index(store_, companies_.id, "f_site", FieldType::Text{}));
  EXPECT_EQ(testing::text_of(store_, "SELECT indexed_type FROM local_match_fields"),
            std::optional<std::string>("\"Text\""));
  EXPECT_EQ(keys(), 2);
}

TEST_F(FindRowsStore, FailedRekeyRollsBackRegistration) {
  add_row(store_, companies_.id, "r1", {{"f_site", text("acme.com")}});
  // A record whose data is not an object makes the re-key fail.
  ASSERT_TRUE(run_sql(store_.connection(), "INSERT INTO local_search_write_owner (id) VALUES (1)"));
  ASSERT_TRUE(
      run_sql(store_.connection(), "UPDATE local_record_data SET fields = jsonb('[1]') WHERE record_id = 'r1'"));
  ASSERT_TRUE(run_sql(store_.connection(), "DELETE FROM local_search_write_owner"));
  auto failed = ensure_match_index(store_, companies_.id, "f_site", FieldType::Url{});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), ModelError(ModelError::InvalidValue{"record fields"}));
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM local_match_fields"), 0);
  EXPECT_EQ(dirty(), 0);
}

TEST_F(FindRowsStore, ManyRecordsAreKeyedInBatches) {
  auto tx = store_.begin_write();
  ASSERT_TRUE(tx);
  ASSERT_TRUE(run_sql(store_.connection(), "INSERT INTO local_search_write_owner (id) VALUES (1)"));
  ASSERT_TRUE(run_sql(store_.connection(),
                      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11999) "
                      "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                      "SELECT 'rec' || i, ?1, i, 1, 1 FROM n",
                      companies_.id));
  ASSERT_TRUE(run_sql(store_.connection(),
                      "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                      "SELECT id, table_id, jsonb_object('f_site', 'site' || (position % 7) || '.com'), 1 "
                      "FROM local_records WHERE table_id = ?1",
                      companies_.id));
  ASSERT_TRUE(run_sql(store_.connection(), "DELETE FROM local_search_write_owner"));
  ASSERT_TRUE(tx->commit());
  auto results = find("f_site", {text("SITE3.com"), text("https://site3.com/x")}, 10);
  ASSERT_TRUE(results) << results.error().message();
  EXPECT_EQ(keys(), 12000);
  EXPECT_EQ(dirty(), 0);
  ASSERT_EQ(results->size(), 2u);
  for (const auto& r : *results) {
    EXPECT_TRUE(r.found);
    EXPECT_GT(r.count, 1700u);
    EXPECT_EQ(r.matches.size(), 10u);
  }
  EXPECT_LT((*results)[0].matches[0].record_id, (*results)[0].matches[1].record_id);
}

TEST_F(FindRowsStore, LooksUpNormalisedValuesWithLimitAndReturnFields) {
  for (int i = 0; i < 25; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "r%02d", 24 - i);
    add_row(store_, companies_.id, id, {{"f_site", text("https://acme.com")}, {"f_size", CellValue::number(i)}});
  }
  add_row(store_, companies_.id, "x1", {{"f_mail", text("Ann@Example.com")}});

  auto results = find("f_site", {text("acme.com"), text("  "), CellValue(), text("nothing.net")}, 10, {"f_size"});
  ASSERT_TRUE(results) << results.error().message();
  ASSERT_EQ(results->size(), 4u);
  EXPECT_EQ((*results)[0].count, 25u);
  ASSERT_EQ((*results)[0].matches.size(), 10u);
  EXPECT_EQ((*results)[0].matches[0].record_id, "r00");
  EXPECT_EQ((*results)[0].matches[9].record_id, "r09");
  EXPECT_EQ((*results)[0].matches[0].values.at("f_size"), CellValue::number(24));
  for (std::size_t i : {1u, 2u, 3u}) {
    EXPECT_FALSE((*results)[i].found);
    EXPECT_EQ((*results)[i].count, 0u);
    EXPECT_TRUE((*results)[i].matches.empty());
  }
  auto mail = find("f_mail", {text("ann@example.COM")}, 1);
  ASSERT_TRUE(mail);
  EXPECT_EQ((*mail)[0].count, 1u);
  EXPECT_TRUE((*mail)[0].matches[0].values.empty());
}

TEST_F(FindRowsStore, RefusesBadInputsInOrder) {
  auto other = testing::make_table(store_, "Other");
  struct Case {
    std::string field;
    std::uint64_t limit;
    std::string table;
    std::vector<std::string> returns;
    ModelError error;
  };
  std::vector<Case> cases = {
      {"f_site", 0, companies_.id, {}, ModelError::InvalidValue{"inputs.limit"}},
      {"f_site", 11, companies_.id, {}, ModelError::InvalidValue{"inputs.limit"}},
      {"f_site", 10, " ", {}, ModelError::EmptyValue{"table"}},
      {"f_site", 10, "table_missing", {}, ModelError::InvalidValue{"table"}},
      {"f_phone", 10, companies_.id, {}, ModelError::InvalidValue{"inputs.target_field"}},
      {"f_size", 10, companies_.id, {}, ModelError::InvalidValue{"inputs.target_field"}},
      {"f_nope", 10, companies_.id, {}, ModelError::InvalidValue{"inputs.target_field"}},
      {"f_site", 10, companies_.id, {other.fields[0].id}, ModelError::InvalidValue{"inputs.return_fields"}},
  };
  for (const auto& c : cases) {
    FindRowsInputs inputs{"src", c.table, c.field, c.returns, c.limit};
    auto r = run_find_rows(store_, store_.workspace_id(), inputs, {text("a.com")});
    ASSERT_FALSE(r) << c.field << " " << c.limit;
    EXPECT_EQ(r.error(), c.error) << c.field << " " << c.limit;
  }
  FindRowsInputs foreign{"src", companies_.id, "f_site", {}, 10};
  EXPECT_EQ(run_find_rows(store_, "another_workspace", foreign, {}).error(),
            ModelError(ModelError::InvalidValue{"table"}));
}

TEST_F(FindRowsStore, LoadsRecordsByIdsInRequestOrderAcrossChunks) {
  auto other = testing::make_table(store_, "Other");
  add_row(store_, other.id, "o1", {});
  std::vector<std::string> ids;
  auto tx = store_.begin_write();
  ASSERT_TRUE(tx);
  for (int i = 0; i < 1200; ++i) {
    ASSERT_TRUE(ensure_record_row(store_, "k" + std::to_string(i), companies_.id, i, 1, true));
  }
  ASSERT_TRUE(tx->commit());
  for (int i = 1199; i >= 0; --i) ids.push_back("k" + std::to_string(i));
  ids.push_back("o1");      // another table's record
  ids.push_back("k5");      // asked twice
  ids.push_back("gone_1");  // no such record
  auto loaded = load_records_by_ids(store_, companies_.id, ids, {"f_site"});
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), 1201u);
  EXPECT_EQ(loaded->front().id, "k1199");
  EXPECT_EQ(loaded->front().position, 1199);
  EXPECT_EQ(loaded->back().id, "k5");
  EXPECT_TRUE(loaded->back().values.empty());

  EXPECT_EQ(load_records_by_ids(store_, " ", {}, {}).error(), ModelError(ModelError::EmptyValue{"table"}));
  EXPECT_EQ(load_records_by_ids(store_, companies_.id, {"k1", "\t"}, {}).error(),
            ModelError(ModelError::EmptyValue{"record"}));
}

TEST(FindRowsAnswers, AnswerCellsCarryStatusAndMarkers) {
  LoadedRecord row{"r1", "t", 0, {}};
  FindRowsResult miss;
  FindRowsResult hit{true, 3, {{"m1", CellMap{{"b", CellValue::number(2)}, {"a", text("x")}, {"c", CellValue()}}}}};
  auto answers = find_rows_answers({row, row}, {miss, hit});
  ASSERT_EQ(answers.size(), 2u);
  auto method = find_catalog_method(kTableMethodProviderId, kFindRowsMethodId);
  ASSERT_TRUE(method);
  auto cells = table_method_answer_cells(answers, *method);
  ASSERT_TRUE(cells);
  EXPECT_EQ(
      (*cells)[0].value.as_json(),
      R"({"found":false,"count":0,"matches":[],"http_status":200,"_korvell_outcome":"not_found","_korvell_result":0})");
  EXPECT_EQ((*cells)[1].value.as_json(),
            R"({"found":true,"count":3,"matches":[{"record_id":"m1","fields":{"a":"x","b":2.0}}],"http_status":200,)"
            R"("_korvell_outcome":"found","_korvell_result":3})");
  auto plain = table_method_answer_cells({{"r2", platform::json::Value("text")}}, *method);
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)[0].value.as_json(), "\"text\"");
}

}  // namespace
}  // namespace korvell::storage
