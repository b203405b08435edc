#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "contract/interface/filter_json.hpp"
#include "search_test_tables.hpp"
#include "storage/tables/fork/fork_records.hpp"

namespace korvell::storage {
namespace {

using namespace testing;
namespace json = platform::json;

const FieldIdMap kMap = {{"f_name", "g_name"}, {"f_city", "g_city"}};

SourceRecordData source_data() {
  return {
      {"s1", {{"f_name", json::Value("Ada")}, {"f_old", json::Value(3)}, {"f_city", json::Value("Paris")}}},
      {"s2", {{"f_city", json::Value("Oslo")}}},
  };
}

TEST(ForkRecordSteps, PayloadsCarryStoredValuesUnderNewIds) {
  const auto data = source_data();
  const std::vector<std::string> ids = {"s2", "s1"};
  auto payloads = fork_record_payloads(ids, data, kMap).collect();
  ASSERT_TRUE(payloads);
  ASSERT_EQ(payloads->size(), 2u);
  EXPECT_EQ((*payloads)[0].fields_json, R"({"g_city":"Oslo"})");
  // Unmapped ids stay; member order is the stored order.
  EXPECT_EQ((*payloads)[1].fields_json, R"({"g_name":"Ada","f_old":3,"g_city":"Paris"})");
  const std::regex id_form("record_[0-9a-f]{32}");
  for (const auto& p : *payloads) EXPECT_TRUE(std::regex_match(p.record_id, id_form)) << p.record_id;

  // A second fork of the same records draws new ids.
  auto again = fork_record_payloads(ids, data, kMap).collect();
  ASSERT_TRUE(again);
  EXPECT_NE((*again)[0].record_id, (*payloads)[0].record_id);
  EXPECT_EQ((*again)[0].fields_json, (*payloads)[0].fields_json);
}

TEST(ForkRecordSteps, AMissingSourceRecordEndsThePayloads) {
  const auto data = source_data();
  const std::vector<std::string> ids = {"s1", "gone", "s2"};
  auto payloads = fork_record_payloads(ids, data, kMap);
  auto first = payloads.next();
  ASSERT_TRUE(first && *first);
  auto second = payloads.next();
  ASSERT_TRUE(second);
  ASSERT_FALSE(*second);
  EXPECT_EQ(second->error(), ModelError::storage_failed());
  EXPECT_FALSE(payloads.next());
}

TEST(ForkRecordSteps, StoredViewFiltersFollowTheNewFieldIds) {
  model::FilterSpec spec;
  model::FilterCondition city;
  city.field_id = "f_city";
  city.op = model::FilterOperator::Is;
  city.value = model::FilterValue::Text{"Paris"};
  spec.root.items.push_back(city);
  const std::string filter = contract::filter_spec_to_json(spec);
  auto remapped = remap_stored_json(filter, kMap);
  ASSERT_TRUE(remapped);
  auto parsed = parse_stored_filter(*remapped);
  ASSERT_TRUE(parsed) << *remapped;
  ASSERT_EQ(parsed->root.items.size(), 1u);
  EXPECT_EQ(parsed->root.items[0].field_id, "g_city");

  EXPECT_EQ(remap_stored_json(R"({"template":"Hi {f_name}, {f_city/a} {f_cityx}"})", kMap).value(),
            R"({"template":"Hi {g_name}, {g_city/a} {f_cityx}"})");
  EXPECT_EQ(remap_stored_json("{not json", kMap).error(), ModelError::storage_failed());
  EXPECT_EQ(parse_stored_filter(R"({"root":7})").error(), ModelError::storage_failed());
  EXPECT_EQ(parse_stored_sort("[").error(), ModelError::storage_failed());
  EXPECT_TRUE(parse_stored_sort(R"({"keys":[]})"));
}

TEST(ForkRecordSteps, ViewOrderKeepsAndSortsRows) {
  std::vector<ForkRecordPayload> records = {{"a", "{}"}, {"b", "{}"}, {"c", "{}"}, {"d", "{}"}};
  const auto index = view_order_index({"c", "a", "d"}, 0);
  EXPECT_EQ(index.at("c"), 0);
  EXPECT_EQ(view_order_index({"c"}, 5).at("c"), 5);
  keep_rows_in_view(records, index);
  sort_rows_by_view(records, index);
  std::vector<std::string> order;
  for (const auto& r : records) order.push_back(r.record_id);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "d"}));
}

TEST(ForkRecordSteps, ProvenanceValue) {
  EXPECT_EQ(fork_provenance_json("tbl_src", "commit_1", 1700000000000).value(),
            R"({"source_table_id":"tbl_src","commit_id":"commit_1","forked_at_utc_ms":1700000000000})");
}

TEST(ForkRecordSteps, CellPayloadsDecodeForTheNewFields) {
  const std::vector<FieldDef> fields = {text_field("g_name"), text_field("g_n", model::FieldType::Number{})};
  auto cells = fork_cell_payloads("tbl_new", {{"record_1", R"({"g_name":"Ada","g_n":2})"}}, fields);
  ASSERT_TRUE(cells);
  ASSERT_EQ(cells->size(), 1u);
  EXPECT_EQ((*cells)[0].cells.at("g_name"), model::CellValue::text("Ada"));
  EXPECT_EQ((*cells)[0].cells.at("g_n"), model::CellValue::number(2));

  struct Case {
    std::string table;
    std::string record;
    std::string fields;
    ModelError error;
  };
  const Case cases[] = {
      {"tbl-new", "record_1", "{}", ModelError::invalid_value("table")},
      {"tbl_new", std::string(129, 'r'), "{}", ModelError::invalid_value("record")},
      {"tbl_new", "record_1", "[1]", ModelError::invalid_value("record fields")},
  };
  for (const auto& c : cases) {
    auto r = fork_cell_payloads(c.table, {{"record_0", "{}"}, {c.record, c.fields}}, fields);
    ASSERT_FALSE(r) << c.table;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(ForkRecordSteps, ForkedRecordsAreWrittenThroughTheSearchIndex) {
  WorkspaceStore store = search_store();
  add_table(store, "tbl_new", {text_field("g_name"), text_field("g_city")});
  const auto data = source_data();
  auto payloads = fork_record_payloads({"s1", "s2"}, data, kMap).collect();
  ASSERT_TRUE(payloads);
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& p : *payloads) {
    ids.push_back(p.record_id);
    rows.emplace_back(p.record_id, p.fields_json);
  }
  add_records(store, "tbl_new", ids);
  must(search::replace_record_fields(store, search::records_scope(ids), rows, 5), "write");
  EXPECT_EQ(cells_with(store, "osl").size(), 1u);
  EXPECT_EQ(cells_with(store, "ada").size(), 1u);
}

class ForkSyncOperations : public ::testing::Test {
 protected:
  CommitRecord commit(const std::string& id) {
    CommitRecord c;
    c.id = id;
    c.actor_id = "user_1";
    c.created_at_utc_ms = 1;
    return c;
  }
  std::vector<std::pair<std::string, std::string>> outbox() {
    std::vector<std::pair<std::string, std::string>> rows;
    auto stmt = store.connection().prepare(
        "SELECT id, coalesce(payload_json ->> '$.parent_commit_id', '') || ' ' || (payload_json ->> '$.payload.kind') "
        "FROM sync_outbox ORDER BY rowid");
    while (*stmt->step()) rows.emplace_back(stmt->column_text(0), stmt->column_text(1));
    return rows;
  }

  WorkspaceStore store = search_store();
  TableSchema table{"tbl_new", "Fork", {text_field("g_name"), text_field("g_city")}};
  std::vector<ForkCellPayload> records = {
      {"tbl_new", "record_1", {{"g_name", model::CellValue::text("Ada")}}},
      {"tbl_new", "record_2", {{"g_city", model::CellValue::text("Oslo")}}},
  };
};

TEST_F(ForkSyncOperations, LocalOnlyWorkspacesQueueNothing) {
  must(queue_fork_sync_operations(store, commit("c1"), table, records), "queue");
  exec_bound(store, "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES ('ws', 'local_only')", {});
  must(queue_fork_sync_operations(store, commit("c2"), table, records), "queue");
  EXPECT_TRUE(outbox().empty());
}

TEST_F(ForkSyncOperations, SyncingWorkspacesChainAfterTheNewestOperation) {
  exec_bound(store, "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES ('ws', 'cloud_primary')", {});
  must(queue_fork_sync_operations(store, commit("c1"), table, {}), "first fork");
  must(queue_fork_sync_operations(store, commit("c2"), table, records), "second fork");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"c1_op0", " upsert_table"},       {"c1_op1", "c1_op0 upsert_field"}, {"c1_op2", "c1_op1 upsert_field"},
      {"c2_op0", "c1_op2 upsert_table"}, {"c2_op1", "c2_op0 upsert_field"}, {"c2_op2", "c2_op1 upsert_field"},
      {"c2_op3", "c2_op2 upsert_cells"}, {"c2_op4", "c2_op3 upsert_cells"},
  };
  EXPECT_EQ(outbox(), expected);
}

}  // namespace
}  // namespace korvell::storage
