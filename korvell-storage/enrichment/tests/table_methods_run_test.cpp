#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "storage/enrichment/table_methods/method_inputs.hpp"
#include "storage/enrichment/table_methods/sent_rows.hpp"
#include "storage/enrichment/table_methods/table_method_run.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "table_methods_test_rows.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using model::InputBinding;
using testing::add_row;
using testing::count_rows;
using testing::text;

InputBinding field_input(const std::string& id) { return InputBinding{InputBinding::Field{id}}; }
InputBinding constant(const std::string& json) {
  auto v = platform::json::parse(json);
  EXPECT_TRUE(v) << json;
  return InputBinding{InputBinding::Value{*v}};
}
// Table and field names are literal texts, not references to the row.
InputBinding name_input(const std::string& id) { return InputBinding{InputBinding::Value{platform::json::Value(id)}}; }

FieldType method_type(const std::string& method, model::InputMap inputs) {
  model::EnrichmentConfig config;
  config.provider_id = "korvell";
  config.method_id = method;
  config.output_path = "/";
  config.input_map = std::move(inputs);
  return FieldType::Enrichment{model::Indirect<model::EnrichmentConfig>(std::move(config))};
}

class TableMethodStore : public ::testing::Test {
 protected:
  void SetUp() override {
    leads_ =
        testing::make_table(store_, "Leads",
                            {testing::field("l_site", "Site"), testing::field("l_size", "Size", FieldType::Number{}),
                             testing::field("l_list", "People", FieldType::Json{})});
    accounts_ = testing::make_table(
        store_, "Accounts",
        {testing::field("a_site", "Domain", FieldType::Url{}),
         testing::field("a_size", "Employees", FieldType::Number{}), testing::field("a_note", "Note")});
  }
  void add_column(const std::string& id, FieldType type) {
    FieldDef column{id, id, id, std::move(type)};
    auto count = table_field_count(store_, leads_.id);
    auto commit = prepare_change(store_, ChangeSpec{"Add column",
                                                    CommitKind::FieldAdded,
                                                    commit_scope_for_field(leads_.id, id),
                                                    {},
                                                    ChangeOrigin::User,
                                                    RestorePoint::Skip});
    ASSERT_TRUE(commit);
    auto tx = store_.begin_write();
    ASSERT_TRUE(insert_field(store_, leads_.id, column, *count, 1));
    ASSERT_TRUE(write_commit(store_.connection(), store_.workspace_id(), *commit));
    ASSERT_TRUE(tx->commit());
  }
  void send_row_column(model::InputMap extra = {}) {
    model::InputMap inputs = {
        {"target_table", name_input(accounts_.id)},
        {"mapping",
         constant(R"([{"from":"l_site","to_field_id":"a_site"},{"from":"l_size","to_field_id":"a_size"}])")}};
    inputs.merge(extra);
    add_column("send", method_type("send_row", inputs));
  }
  std::string result_cell(const std::string& record, const std::string& column) {
    return testing::text_of(
               store_, "SELECT fields ->> '$." + column + "' FROM local_record_data WHERE record_id = '" + record + "'")
        .value_or("<none>");
  }
  void set_cell(const std::string& table, const std::string& record, const std::string& field,
                const std::string& json) {
    auto fields = load_table_fields(store_, table);
    ASSERT_TRUE(fields);
    auto tx = store_.begin_write();
    RecordCellPatch patch{record, {CellChange{CellChange::Set{field, json}}}};
    ASSERT_TRUE(apply_cell_patches(store_, table_field_id_set(table, *fields), table, {patch}, 2000));
    ASSERT_TRUE(tx->commit());
  }
  std::int64_t accounts() {
    return count_rows(store_, "SELECT count(*) FROM local_records WHERE table_id = '" + accounts_.id + "'");
  }

  WorkspaceStore store_ = testing::memory_store();
  NewTablePlan leads_;
  NewTablePlan accounts_;
};

TEST_F(TableMethodStore, SendRowCreatesOnceThenUpdatesOrLeavesUnchanged) {
  send_row_column();
  add_row(store_, leads_.id, "lead1", {{"l_site", text("acme.com")}, {"l_size", CellValue::number(3)}});
  auto first = run_table_method(store_, leads_.id, "send", {"lead1", "nobody"});
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(first->commit_id);
  EXPECT_EQ(first->rows, 2u);
  EXPECT_EQ(first->targets.at(0), (SentRowsSummary{accounts_.id, 1, 0, 0}));
  EXPECT_EQ(accounts(), 1);
  auto answer = platform::json::parse(result_cell("lead1", "send"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->get("status")->as_string(), "created");
  EXPECT_EQ(answer->get("_korvell_outcome")->as_string(), "created");
  EXPECT_EQ(
      testing::text_of(store_, "SELECT message || (summary_json ->> '$.cells_updated') FROM commits WHERE id = '" +
                                   *first->commit_id + "'"),
      std::optional<std::string>("Send row to table2"));
  EXPECT_EQ(count_rows(store_, "SELECT json_array_length(scope_json, '$.table_ids') FROM commits WHERE id = '" +
                                   *first->commit_id + "'"),
            2);

  auto again = run_table_method(store_, leads_.id, "send", {"lead1"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->targets.at(0), (SentRowsSummary{accounts_.id, 0, 0, 1}));
  set_cell(leads_.id, "lead1", "l_size", "4");
  auto changed = run_table_method(store_, leads_.id, "send", {"lead1"});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->targets.at(0), (SentRowsSummary{accounts_.id, 0, 1, 0}));
  EXPECT_EQ(accounts(), 1);
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM local_record_data WHERE fields ->> '$.a_size' = 4"), 1);

  // With the target row gone the next run creates a new one and moves the link.
  ASSERT_TRUE(run_sql(store_.connection(), "DELETE FROM local_records WHERE table_id = ?1", accounts_.id));
  ASSERT_TRUE(
      run_sql(store_.connection(), "UPDATE local_table_stats SET next_position = 0 WHERE table_id = ?1", accounts_.id));
  auto recreated = run_table_method(store_, leads_.id, "send", {"lead1"});
  ASSERT_TRUE(recreated);
  EXPECT_EQ(recreated->targets.at(0).created, 1u);
  EXPECT_EQ(
      count_rows(store_, "SELECT count(*) FROM table_row_links l JOIN local_records r ON r.id = l.target_record_id"),
      1);
}

TEST_F(TableMethodStore, MatchFieldFindsSmallestExistingRow) {
  send_row_column({{"match_field", name_input("a_site")}});
  add_row(store_, accounts_.id, "acc_b", {{"a_site", text("https://www.acme.com")}});
  add_row(store_, accounts_.id, "acc_a", {{"a_site", text("acme.com/about")}, {"a_size", CellValue::number(9)}});
  add_row(store_, leads_.id, "lead1", {{"l_site", text("ACME.com")}});
  auto run = run_table_method(store_, leads_.id, "send", {"lead1"});
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->targets.at(0), (SentRowsSummary{accounts_.id, 0, 1, 0}));
  EXPECT_EQ(accounts(), 2);
  EXPECT_EQ(testing::text_of(store_, "SELECT target_record_id FROM table_row_links"),
            std::optional<std::string>("acc_a"));
  EXPECT_EQ(result_cell("acc_a", "a_size"), "9");  // blank source value is not sent
}

TEST_F(TableMethodStore, SendListItemsKeysAndSkips) {
  add_column("send", method_type("send_list", {{"target_table", name_input(accounts_.id)},
                                               {"list", InputBinding{InputBinding::JsonPath{"l_list", "/people"}}},
                                               {"item_key", constant(R"(["/id", "/name"])")},
                                               {"mapping", constant(R"([{"from":"name","to_field_id":"a_note"}])")}}));
  std::string people = R"({"people":[{"id":7,"name":"a"},{"id":true,"name":"b"},{"name":"b"},{"x":1},{"id":"  "}]})";
  add_row(store_, leads_.id, "lead1", {{"l_list", CellValue::json(people)}});
  add_row(store_, leads_.id, "lead2", {{"l_list", CellValue::json(R"({"people":{"not":"array"}})")}});
  add_row(store_, leads_.id, "lead3", {{"l_site", text(R"({"people":[1]})")}});
  auto run = run_table_method(store_, leads_.id, "send", {"lead1", "lead2", "lead3"});
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->targets.at(0).created, 4u);
  std::vector<std::string> keys;
  auto stmt = store_.connection().prepare("SELECT item_key FROM table_row_links ORDER BY item_key");
  while (*stmt->step()) keys.push_back(stmt->column_text(0));
  EXPECT_EQ(keys, (std::vector<std::string>{"#3", "#4", "7", "b"}));
  auto answer = platform::json::parse(result_cell("lead1", "send"));
  EXPECT_EQ(answer->get("skipped")->as_number().text(), "1");
  auto empty = platform::json::parse(result_cell("lead2", "send"));
  EXPECT_EQ(empty->get("sent")->as_number().text(), "0");
}

TEST_F(TableMethodStore, CloudRunSeedsTargetRowsThenPatchesResultCellsInOneChain) {
  testing::bind_cloud(store_);
  add_row(store_, accounts_.id, "acc_old", {});
  add_column("send", method_type("send_list", {{"target_table", name_input(accounts_.id)},
                                               {"list", field_input("l_list")},
                                               {"item_key", constant(R"(["/k"])")},
                                               {"mapping", constant(R"([{"from":"k","to_field_id":"a_note"}])")}}));
  add_row(store_, leads_.id, "lead1", {{"l_list", CellValue::json(R"([{"k":"a"},{"k":"b"}])")}});
  add_row(store_, leads_.id, "lead2", {{"l_list", CellValue::json(R"([{"k":"c"}])")}});
  auto run = run_table_method(store_, leads_.id, "send", {"lead1", "lead2"});
  ASSERT_TRUE(run) << run.error().message();
  struct Op {
    std::string id, parent, kind, table, detail;
    bool operator==(const Op&) const = default;
  };
  // detail: position:note of each seeded row, or record:fields of a cell upsert.
  auto stmt = store_.connection().prepare(
      "SELECT id, coalesce(payload_json ->> '$.parent_commit_id', ''), payload_json ->> '$.payload.kind', "
      "payload_json ->> '$.payload.table_id', coalesce("
      "(SELECT group_concat((r.value ->> '$.position') || ':' || (r.value ->> '$.cells.a_note.Text'), ',') "
      "FROM json_each(payload_json, '$.payload.records') r), "
      "(payload_json ->> '$.payload.record_id') || ':' || "
      "(SELECT group_concat(c.key, ',') FROM json_each(payload_json, '$.payload.cells') c)) "
      "FROM sync_outbox WHERE local_commit_id = ?1 ORDER BY rowid");
  ASSERT_TRUE(stmt->bind(1, std::string_view(*run->commit_id)));
  std::vector<Op> ops;
  while (*stmt->step()) {
    ops.push_back(
        {stmt->column_text(0), stmt->column_text(1), stmt->column_text(2), stmt->column_text(3), stmt->column_text(4)});
  }
  const std::string& c = *run->commit_id;
  const std::vector<Op> expected = {
      {c + "_op0", ops.empty() ? "" : ops[0].parent, "seed_upsert_records", accounts_.id, "1:a,2:b,3:c"},
      {c + "_op1", c + "_op0", "upsert_cells", leads_.id, "lead1:send"},
      {c + "_op2", c + "_op1", "upsert_cells", leads_.id, "lead2:send"},
  };
  EXPECT_EQ(ops, expected);
}

TEST(SendListKeys, KeysFromPathsIndexesAndDigests) {
  auto item = [](const std::string& json) { return *platform::json::parse(json); };
  EXPECT_EQ(list_item_key(item(R"({"k":7})"), {"/k"}, 0), "7");
  EXPECT_EQ(list_item_key(item(R"({"k":true,"n":" x "})"), {"/k", "/n"}, 0), "x");
  EXPECT_EQ(list_item_key(item("{}"), {"/k"}, 3), "#3");
  std::string exact(512, 'k');
  EXPECT_EQ(list_item_key(item("{\"k\":\"" + exact + "\"}"), {"/k"}, 0), exact);
  auto hashed = list_item_key(item("{\"k\":\"" + exact + "k\"}"), {"/k"}, 0);
  EXPECT_EQ(hashed.size(), 72u);
  EXPECT_EQ(hashed.substr(0, 8), " sha256:");
}

TEST_F(TableMethodStore, ListsAreCappedAtOneHundredItems) {
  add_column("send", method_type("send_list", {{"target_table", name_input(accounts_.id)},
                                               {"list", field_input("l_list")},
                                               {"item_key", constant(R"(["/k"])")},
                                               {"mapping", constant(R"([{"from":"k","to_field_id":"a_note"}])")}}));
  std::string list = "[";
  for (int i = 0; i < 101; ++i) list += (i ? "," : "") + std::string("{\"k\":\"") + std::to_string(i) + "\"}";
  add_row(store_, leads_.id, "lead1", {{"l_list", CellValue::json(list + "]")}});
  auto run = run_table_method(store_, leads_.id, "send", {"lead1"});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->targets.at(0).created, 100u);
  EXPECT_EQ(platform::json::parse(result_cell("lead1", "send"))->get("skipped")->as_number().text(), "1");
  EXPECT_EQ(platform::json::parse(result_cell("lead1", "send"))->get("record_ids")->as_array().size(), 10u);
}

TEST_F(TableMethodStore, FailureHalfWayLeavesBothTablesAsTheyWere) {
  send_row_column();
  add_row(store_, leads_.id, "lead1", {{"l_site", text("acme.com")}});
  ASSERT_TRUE(
      run_sql(store_.connection(),
              "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_events BEGIN SELECT RAISE(ABORT, 'no'); END"));
  auto commits_before = count_rows(store_, "SELECT count(*) FROM commits");
  EXPECT_FALSE(run_table_method(store_, leads_.id, "send", {"lead1"}));
  EXPECT_EQ(accounts(), 0);
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM table_row_links"), 0);
  EXPECT_EQ(result_cell("lead1", "send"), "<none>");
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM commits"), commits_before);
  EXPECT_EQ(count_rows(store_, "SELECT next_position FROM local_table_stats WHERE table_id = '" + accounts_.id + "'"),
            0);
}

TEST_F(TableMethodStore, RefusalsBeforeAnyWrite) {
  send_row_column();
  add_column("bad_map",
             method_type("send_row", {{"target_table", name_input(accounts_.id)},
                                      {"mapping", constant(R"([{"from":"l_site","to_field_id":"a_size"}])")}}));
  add_column("other", method_type("unknown", {}));
  add_row(store_, leads_.id, "lead1", {{"l_site", text("not a number")}});
  struct Case {
    std::string table, field;
    std::size_t records;
    ModelError error;
  };
  std::vector<Case> cases = {
      {"table_none", "send", 1, ModelError::InvalidValue{"table"}},
      {leads_.id, "l_site", 1, ModelError::InvalidValue{"field"}},
      {leads_.id, "other", 1, ModelError::InvalidValue{"field"}},
      {leads_.id, "send", 100001, ModelError::InvalidValue{"record count"}},
      {leads_.id, "bad_map", 1, ModelError::InvalidValue{"inputs.mapping value"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids(c.records, "lead1");
    auto r = run_table_method(store_, c.table, c.field, ids);
    ASSERT_FALSE(r) << c.field;
    EXPECT_EQ(r.error(), c.error) << c.field;
  }
  EXPECT_EQ(accounts(), 0);
  auto empty = run_table_method(store_, leads_.id, "send", {});
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->commit_id);
  EXPECT_EQ(empty->targets.at(0), (SentRowsSummary{accounts_.id, 0, 0, 0}));
}

TEST_F(TableMethodStore, FindRowsWritesOnlyResultCellsAndSyncsThem) {
  testing::bind_cloud(store_);
  add_column("find", method_type("find_rows", {{"value", field_input("l_site")},
                                               {"target_table", name_input(accounts_.id)},
                                               {"target_field", name_input("a_site")},
                                               {"return_fields", constant(R"(["a_size"])")}}));
  add_row(store_, accounts_.id, "acc1", {{"a_site", text("https://acme.com")}, {"a_size", CellValue::number(12)}});
  add_row(store_, leads_.id, "lead1", {{"l_site", text("acme.com")}});
  add_row(store_, leads_.id, "lead2", {});
  auto outbox_before = count_rows(store_, "SELECT count(*) FROM sync_outbox");
  auto run = run_table_method(store_, leads_.id, "find", {"lead1", "lead2"});
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_TRUE(run->targets.empty());
  EXPECT_EQ(result_cell("lead1", "find"),
            R"({"found":true,"count":1,"matches":[{"record_id":"acc1","fields":{"a_size":12.0}}],"http_status":200,)"
            R"("_korvell_outcome":"found","_korvell_result":1})");
  EXPECT_EQ(testing::text_of(store_,
                             "SELECT json_extract(capability_json, '$') || (redacted_metadata_json ->> "
                             "'$.target_table_id' IS NULL) FROM audit_events WHERE commit_id = '" +
                                 *run->commit_id + "'"),
            std::optional<std::string>("Read1"));
  EXPECT_EQ(count_rows(store_, "SELECT json_array_length(scope_json, '$.table_ids') FROM commits WHERE id = '" +
                                   *run->commit_id + "'"),
            1);
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM sync_outbox") - outbox_before, 2);
}

TEST(TableMethodInputs, ParsesAndRefusesInputs) {
  model::EnrichmentConfig config;
  config.provider_id = "korvell";
  config.method_id = "find_rows";
  config.input_map = {
      {"value", field_input("f")}, {"target_table", constant(R"("t")")}, {"target_field", name_input("tf")}};
  auto parsed = parse_find_rows_inputs(config);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->limit, 10u);
  struct Case {
    std::string input, json;
    std::string label;
  };
  for (const auto& c : std::vector<Case>{{"limit", "-1", "inputs.limit"},
                                         {"limit", "1.5", "inputs.limit"},
                                         {"return_fields", "[1]", "inputs.return_fields"},
                                         {"target_field", R"(" ")", "inputs.target_field"}}) {
    auto broken = config;
    broken.input_map[c.input] = constant(c.json);
    EXPECT_EQ(parse_find_rows_inputs(broken).error(), ModelError(ModelError::InvalidValue{c.label})) << c.json;
  }
  auto literal_value = config;
  literal_value.input_map["value"] = constant(R"("f")");
  EXPECT_EQ(parse_find_rows_inputs(literal_value).error(), ModelError(ModelError::InvalidValue{"inputs.value"}));

  EXPECT_EQ(coerce_mapped_value(CellValue::number(3), FieldType::Text{}), CellValue::text("3"));
  EXPECT_EQ(coerce_mapped_value(CellValue::boolean(true), FieldType::Text{}), CellValue::text("true"));
  EXPECT_EQ(coerce_mapped_value(CellValue::text("x"), FieldType::Number{}).error(),
            ModelError(ModelError::InvalidValue{"inputs.mapping value"}));
}

TEST(SentRowsPlan, FillEmptyLinksAndRowCap) {
  SendInputs inputs;
  inputs.target_table = "t";
  std::vector<FieldDef> target = {testing::field("a", "A"), testing::field("b", "B")};
  std::vector<SourceRowItems> items = {
      {"s1", {{"", CellMap{{"a", text("new a")}, {"b", text("new b")}}}}, 0},
      {"s2", {{"", CellMap{{"a", text("x")}}}}, 2},
  };
  ItemTargets links = {{{"s1", ""}, "row_1"}};
  std::map<std::string, CellMap> current = {{"row_1", CellMap{{"a", text("kept")}, {"b", text("  ")}}}};

  inputs.fill_empty = true;
  auto fill = plan_sent_rows(inputs, target, items, links, {}, current, 0, kTargetRowCap);
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->updates.at("row_1"), (CellMap{{"b", text("new b")}}));
  EXPECT_EQ(fill->summary, (SentRowsSummary{"t", 1, 1, 0}));
  ASSERT_EQ(fill->links.size(), 1u);  // only the new row's link; s1's link is unchanged
  EXPECT_EQ(fill->links[0].source_record_id, "s2");
  EXPECT_EQ(fill->answers[1].second.get("skipped")->as_number().text(), "2");

  inputs.fill_empty = false;
  auto replace = plan_sent_rows(inputs, target, items, links, {}, current, 0, kTargetRowCap);
  ASSERT_TRUE(replace);
  EXPECT_EQ(replace->updates.at("row_1").size(), 2u);

  EXPECT_TRUE(plan_sent_rows(inputs, target, items, links, {}, current, 1'999'999, kTargetRowCap));
  std::vector<SourceRowItems> two_new = {items[1], {"s3", {{"", {}}}, 0}};
  EXPECT_EQ(plan_sent_rows(inputs, target, two_new, {}, {}, {}, 1'999'999, kTargetRowCap).error(),
            ModelError(ModelError::InvalidValue{"target row cap"}));
  std::vector<SourceRowItems> linked_only = {items[0]};
  EXPECT_TRUE(plan_sent_rows(inputs, target, linked_only, links, {}, current, 5'000'000, kTargetRowCap));
}

}  // namespace
}  // namespace korvell::storage
