#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/encoding/base64.hpp"
#include "query/aggregate/aggregate_expression.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/tables/fields/column_promotion.hpp"
#include "storage/tables/reads/interface_aggregate.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/record_sort_value.hpp"
#include "storage/tables/reads/record_window.hpp"
#include "storage/tables/reads/table_export.hpp"
#include "storage/tables/reads/window_cursor.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using model::FilterOperator;
using model::FilterValue;
using model::SortDirection;
using testing::field;
using testing::make_table;
using testing::memory_store;

// Rows go straight into the record tables, as the import path leaves them.
void add_record(WorkspaceStore& store, const std::string& table_id, const std::string& id, std::int64_t position,
                const std::optional<std::string>& fields_json) {
  auto& c = store.connection();
  ASSERT_TRUE(run_sql(c, "INSERT OR IGNORE INTO local_search_write_owner (id) VALUES (1)"));
  ASSERT_TRUE(run_sql(c,
                      "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                      "VALUES (?1, ?2, ?3, 0, 0)",
                      id, table_id, position));
  if (fields_json) {
    ASSERT_TRUE(run_sql(c,
                        "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                        "VALUES (?1, ?2, jsonb(?3), 0)",
                        id, table_id, *fields_json));
  }
  ASSERT_TRUE(run_sql(c, "DELETE FROM local_search_write_owner"));
}

std::vector<std::string> ids_of(const RecordQueryResult& page) {
  std::vector<std::string> ids;
  for (const auto& r : page.records) ids.push_back(r.record.id);
  return ids;
}

std::string b64(std::string_view json) {
  return platform::encoding::base64_encode(platform::as_bytes(json), platform::encoding::Base64::url_safe_no_pad);
}

RecordPage first() { return RecordPage{RecordPage::First{}}; }
RecordPage after(std::string c) { return RecordPage{RecordPage::After{std::move(c)}}; }
RecordPage before(std::string c) { return RecordPage{RecordPage::Before{std::move(c)}}; }
RecordPage at(std::int64_t p) { return RecordPage{RecordPage::At{p}}; }

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    table = make_table(store, "People",
                       {field("score", "Score", FieldType::Number{}), field("meta", "Meta", FieldType::Json{}),
                        field("note", "Note")});
  }
  // n records r00.. at positions 0.., score = position % 4, note "n{position}".
  void fill(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string id = fmt::format("r{:03}", i);
      add_record(store, table.id, id, i, fmt::format(R"({{"score":{},"note":"n{}"}})", i % 4, i));
    }
  }
  Result<RecordQueryResult> window(RecordPage page, std::uint32_t limit = 3,
                                   std::optional<std::vector<std::string>> requested = std::nullopt) {
    return read_records_window(store, table.id, limit, page, requested, std::nullopt);
  }

  WorkspaceStore store = memory_store();
  NewTablePlan table;
};

TEST_F(Records, WindowsPageThroughStoredOrder) {
  fill(7);
  auto one = window(first());
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_EQ(ids_of(*one), (std::vector<std::string>{"r000", "r001", "r002"}));
  EXPECT_TRUE(one->has_next);
  EXPECT_FALSE(one->has_previous);
  EXPECT_FALSE(one->previous_cursor);
  EXPECT_EQ(one->start_position, 0);
  EXPECT_EQ(one->end_position, 3);
  EXPECT_EQ(one->records[1].record.fields.at("score"), CellValue::number(1));

  auto two = window(after(*one->next_cursor));
  EXPECT_EQ(ids_of(*two), (std::vector<std::string>{"r003", "r004", "r005"}));
  EXPECT_TRUE(two->has_previous && two->has_next);
  auto three = window(after(*two->next_cursor));
  EXPECT_EQ(ids_of(*three), (std::vector<std::string>{"r006"}));
  EXPECT_FALSE(three->has_next);
  EXPECT_FALSE(three->next_cursor);

  auto back = window(before(*two->previous_cursor));
  EXPECT_EQ(ids_of(*back), ids_of(*one));
  // The row read only to know that more exist is not a page row: the page's
  // edge rows keep their values in both directions.
  EXPECT_EQ(back->records.front().record.fields.at("score"), CellValue::number(0));
  EXPECT_EQ(one->records.back().record.fields.at("note"), CellValue::text("n2"));
  EXPECT_FALSE(back->has_previous);
  EXPECT_TRUE(back->has_next);

  auto from3 = window(at(3), 10);
  EXPECT_EQ(from3->records.size(), 4u);
  EXPECT_TRUE(from3->has_previous);
  auto from0 = window(at(0));
  EXPECT_EQ(ids_of(*from0), ids_of(*one));
  EXPECT_FALSE(from0->has_previous);
  auto past_end = window(at(50));
  EXPECT_TRUE(past_end->records.empty());
  EXPECT_FALSE(past_end->has_previous || past_end->has_next || past_end->next_cursor);
  EXPECT_EQ(window(at(-1)).error(), ModelError::invalid_value("record position"));
  EXPECT_EQ(window(first(), 0)->limit, 50u);
  EXPECT_EQ(window(first(), 1000)->limit, 200u);
  EXPECT_EQ(read_records_window(store, "  ", 3, first(), std::nullopt, std::nullopt).error(),
            ModelError::empty_value("table"));

  // A cursor is only a keyset point: it outlives its record and works on other tables.
  ASSERT_TRUE(run_sql(store.connection(), "DELETE FROM local_records WHERE id = 'r002'"));
  EXPECT_EQ(ids_of(*window(after(*one->next_cursor))), (std::vector<std::string>{"r003", "r004", "r005"}));
}

TEST_F(Records, WindowCursorsAreCheckedBeforeAnyRead) {
  struct Case {
    std::string cursor;
    ModelError error;
  };
  const std::vector<Case> cases = {
      {b64(R"({"v":1,"after":{"position":0,"id":"r"}})") + "=", ModelError::invalid_value("cursor")},
      {"ab+/", ModelError::invalid_value("cursor")},
      {std::string(4097, 'A'), ModelError::invalid_value("cursor")},
      {b64(R"({"v":2,"after":{"position":0,"id":"r"}})"), ModelError::invalid_value("cursor")},
      {b64("not json"), ModelError::storage_failed()},
      {b64(R"({"v":1,"after":{"position":0}})"), ModelError::storage_failed()},
      {b64(R"({"v":1,"after":{"position":0,"id":"  "}})"), ModelError::empty_value("cursor id")},
      {b64(R"({"v":1,"after":{"position":-4,"id":"r"}})"), ModelError::invalid_value("cursor position")},
      // A query cursor is another format.
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[],"record_id":"r"}})"), ModelError::storage_failed()},
  };
  for (const auto& c : cases) {
    auto page = window(after(c.cursor));
    ASSERT_FALSE(page) << c.cursor;
    EXPECT_EQ(page.error(), c.error) << c.cursor;
  }
  EXPECT_EQ(*decode_window_cursor(b64(R"([1,[5,"r x"]])")), (CursorAfter{5, "r x"}));
  EXPECT_EQ(*decode_window_cursor(*encode_window_cursor(9, "a\"b")), (CursorAfter{9, "a\"b"}));
}

TEST_F(Records, ChosenFieldsLoadOnlyWhatWasAsked) {
  add_record(store, table.id, "a", 0, R"({"score":3,"meta":"{\"k\":1}","note":null})");
  add_record(store, table.id, "b", 1, std::nullopt);
  add_record(store, table.id, "c", 2, R"({"score":"oops","note":"x"})");

  auto none = window(first(), 10, std::vector<std::string>{});
  ASSERT_TRUE(none);
  for (const auto& r : none->records) EXPECT_TRUE(r.record.fields.empty());

  auto narrow = window(first(), 10, std::vector<std::string>{"score", "note", "nope", "score"});
  ASSERT_TRUE(narrow) << narrow.error().message();
  EXPECT_EQ(narrow->records[0].record.fields, (CellMap{{"score", CellValue::number(3)}}));
  EXPECT_TRUE(narrow->records[1].record.fields.empty());
  EXPECT_EQ(narrow->records[2].record.fields, (CellMap{{"note", CellValue::text("x")}}));

  std::vector<std::string> wide(32, "nope");
  wide.push_back("meta");
  auto many = window(first(), 10, wide);
  ASSERT_TRUE(many) << many.error().message();
  EXPECT_EQ(many->records[0].record.fields, (CellMap{{"meta", CellValue::json("{\"k\":1}")}}));

  EXPECT_EQ(window(first(), 10, std::vector<std::string>{"a\"b"}).error(), ModelError::invalid_value("field id"));

  auto all = window(first(), 10);
  EXPECT_EQ(all->records[0].record.fields.size(), 2u);

  auto samples = sample_rows_for_fields(store, TableSchema{table.id, table.name, table.fields});
  ASSERT_TRUE(samples);
  ASSERT_EQ(samples->size(), 3u);
  EXPECT_EQ((*samples)[0].fields, (CellMap{{"meta", CellValue::json("{\"k\":1}")}}));
  auto no_json = sample_rows_for_fields(store, TableSchema{table.id, table.name, {field("note", "Note")}});
  EXPECT_TRUE(no_json && no_json->empty());
}

// Page values read plain members as SQL values and everything else through
// the record reader; both must give exactly what reading the whole stored
// document gives, for every field type and every kind of stored member.
TEST_F(Records, PageValuesMatchTheWholeDocumentReading) {
  const std::vector<model::FieldType> types = {FieldType::Text{},        FieldType::Url{},    FieldType::Email{},
                                               FieldType::Phone{},       FieldType::Number{}, FieldType::Date{},
                                               FieldType::Boolean{},     FieldType::Json{},   FieldType::SingleSelect{},
                                               FieldType::MultiSelect{}, FieldType::Formula{}};
  const std::vector<std::string> members = {R"("plain")",
                                            R"("")",
                                            R"("\u00e9 \"q\"\n\\")",
                                            "\"caf\xc3\xa9/x \\u0001\"",
                                            "\"caf\xc3\xa9/x\"",
                                            R"("{\"k\":1}")",
                                            R"("[1,2]")",
                                            R"("not { json")",
                                            "5",
                                            "-7",
                                            "5.5",
                                            "0.1",
                                            "-0.0",
                                            "1e400",
                                            "12345678901234567890",
                                            "9007199254740993",
                                            "1.7976931348623157e308",
                                            "2.2250738585072014e-308",
                                            "true",
                                            "false",
                                            "null",
                                            R"({"k":[1,{"z":null}]})",
                                            "[1,2]",
                                            R"("{\"_override\":true}")"};
  FieldDefsById defs;
  std::string doc = "{";
  std::vector<std::string> ids;
  for (std::size_t t = 0; t < types.size(); ++t) {
    const std::string id = fmt::format("f{}", t);
    defs.emplace(id, field(id, id, types[t]));
    ids.push_back(id);
  }
  for (std::size_t m = 0; m < members.size(); ++m) {
    std::string fields = "{";
    for (std::size_t t = 0; t < ids.size(); ++t)
      fields += (t ? "," : "") + fmt::format(R"("{}":{})", ids[t], members[m]);
    add_record(store, table.id, fmt::format("m{:02}", m), static_cast<std::int64_t>(m), fields + "}");
  }
  std::vector<std::string> record_ids;
  for (std::size_t m = 0; m < members.size(); ++m) record_ids.push_back(fmt::format("m{:02}", m));
  FieldTypeMap type_map;
  for (const auto& [id, def] : defs) type_map.emplace(id, def.type);
  auto values_of = [&](const std::string& record_id) {
    auto stored = query_optional_string(store.connection(),
                                        "SELECT json(fields) FROM local_record_data WHERE record_id = ?1", record_id);
    EXPECT_TRUE(stored && *stored);
    auto cells = decode_record_fields(stored && *stored ? **stored : "{}", type_map, false);
    EXPECT_TRUE(cells);
    return cells ? *cells : CellMap{};
  };

  std::vector<std::string> wide = ids;
  wide.resize(40, "nope");
  for (const auto& chosen : std::vector<std::optional<std::vector<std::string>>>{std::nullopt, ids, wide}) {
    auto values = load_page_values(store, table.id, record_ids, defs, chosen);
    ASSERT_TRUE(values) << values.error().message();
    ASSERT_EQ(values->size(), members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
      EXPECT_EQ(values->at(record_ids[m]), values_of(record_ids[m])) << members[m] << (chosen ? " chosen" : " all");
    }
  }
  // A window reads the same values inside its own statement; a table of more
  // than 32 fields is read whole.
  std::vector<FieldDef> defs_list;
  for (const auto& [id, def] : defs) defs_list.push_back(def);
  std::vector<FieldDef> many_fields = defs_list;
  for (int i = 0; i < 30; ++i) many_fields.push_back(field(fmt::format("x{:02}", i), fmt::format("X{}", i)));
  auto whole = read_records_window(store, table.id, 200, first(), std::nullopt, many_fields);
  ASSERT_TRUE(whole) << whole.error().message();
  for (std::size_t m = 0; m < members.size(); ++m) {
    EXPECT_EQ(whole->records[m].record.fields, values_of(record_ids[m])) << members[m] << " whole";
  }
  for (const auto& chosen : std::vector<std::optional<std::vector<std::string>>>{std::nullopt, wide}) {
    auto page = read_records_window(store, table.id, 200, first(), chosen, defs_list);
    ASSERT_TRUE(page) << page.error().message();
    ASSERT_EQ(page->records.size(), members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
      EXPECT_EQ(page->records[m].record.fields, values_of(record_ids[m])) << members[m];
    }
  }
}

model::FilterSpec note_contains(std::string text) {
  model::FilterSpec spec;
  spec.root.items.push_back({"note", FilterOperator::Contains, FilterValue::Text{std::move(text)}, std::nullopt});
  return spec;
}

model::SortSpec by(std::vector<model::SortKey> keys) { return model::SortSpec{std::move(keys)}; }

TEST_F(Records, FilteredPagesWalkTheQueryOrderBothWays) {
  fill(12);  // notes n0..n11; "n1" matches n1, n10, n11
  const auto sort = by({{"score", SortDirection::Desc, std::nullopt}});
  const auto query = [&](RecordPage page, std::uint32_t limit, const model::FilterSpec& filter = {}) {
    return query_table_records(store, table.id, filter, sort, limit, page, std::nullopt, std::nullopt);
  };
  // Expected order: score desc (3,3,3,2,2,2,1,1,1,0,0,0), ties by position.
  const std::vector<std::string> order = {"r003", "r007", "r011", "r002", "r006", "r010",
                                          "r001", "r005", "r009", "r000", "r004", "r008"};
  std::vector<std::string> walked;
  auto page = query(first(), 5);
  ASSERT_TRUE(page) << page.error().message();
  while (true) {
    for (const auto& r : page->records) {
      EXPECT_EQ(r.position, static_cast<std::int64_t>(walked.size()));
      EXPECT_EQ(r.record.position, r.position);
      walked.push_back(r.record.id);
    }
    if (!page->next_cursor) break;
    page = query(after(*page->next_cursor), 5);
    ASSERT_TRUE(page) << page.error().message();
  }
  EXPECT_EQ(walked, order);
  EXPECT_EQ(page->start_position, 10);
  EXPECT_EQ(page->end_position, 12);

  std::vector<std::string> back;
  while (page->previous_cursor) {
    page = query(before(*page->previous_cursor), 5);
    ASSERT_TRUE(page) << page.error().message();
    const auto ids = ids_of(*page);
    back.insert(back.begin(), ids.begin(), ids.end());
  }
  EXPECT_EQ(back, std::vector<std::string>(order.begin(), order.begin() + 10));
  EXPECT_EQ(page->start_position, 0);
  EXPECT_FALSE(page->has_previous);
  EXPECT_TRUE(page->has_next);

  auto ranked = query(at(4), 3);
  EXPECT_EQ(ids_of(*ranked), (std::vector<std::string>{"r006", "r010", "r001"}));
  EXPECT_EQ(ranked->start_position, 4);
  EXPECT_TRUE(ranked->has_previous);
  auto resumed = query(after(*ranked->next_cursor), 2);
  EXPECT_EQ(ids_of(*resumed), (std::vector<std::string>{"r005", "r009"}));

  auto filtered = query(first(), 2, note_contains("n1"));
  EXPECT_EQ(ids_of(*filtered), (std::vector<std::string>{"r011", "r010"}));
  auto rest = query(after(*filtered->next_cursor), 2, note_contains("n1"));
  EXPECT_EQ(ids_of(*rest), (std::vector<std::string>{"r001"}));
  EXPECT_EQ(rest->start_position, 2);
  EXPECT_FALSE(rest->has_next);
  EXPECT_TRUE(rest->previous_cursor);

  EXPECT_TRUE(query(at(20), 3)->records.empty());
  EXPECT_EQ(query(at(-1), 3).error(), ModelError::invalid_value("query position"));
  EXPECT_EQ(query(first(), 0)->limit, 50u);
}

TEST_F(Records, QueryCursorsAreRefusedWhenTheyNoLongerFit) {
  fill(6);
  const auto sorted = by({{"note", SortDirection::Asc, std::nullopt}});
  auto page = query_table_records(store, table.id, {}, sorted, 2, first(), std::nullopt, std::nullopt);
  ASSERT_TRUE(page);
  // A sorted query's cursor carries sort values; a query without sort keys refuses it.
  EXPECT_EQ(
      query_table_records(store, table.id, {}, {}, 2, after(*page->next_cursor), std::nullopt, std::nullopt).error(),
      ModelError::invalid_value("cursor"));
  // Without sort keys the cursor anchors on its record, which must still be in the table.
  auto plain = query_table_records(store, table.id, {}, {}, 2, first(), std::nullopt, std::nullopt);
  ASSERT_TRUE(run_sql(store.connection(), "DELETE FROM local_records WHERE id = 'r001'"));
  EXPECT_EQ(
      query_table_records(store, table.id, {}, {}, 2, after(*plain->next_cursor), std::nullopt, std::nullopt).error(),
      ModelError::invalid_value("cursor"));
  // Window cursors are not query cursors.
  auto win = window(first(), 2);
  EXPECT_EQ(
      query_table_records(store, table.id, {}, {}, 2, after(*win->next_cursor), std::nullopt, std::nullopt).error(),
      ModelError::invalid_value("cursor"));
  EXPECT_EQ(query_table_records(store, " ", {}, {}, 2, first(), std::nullopt, std::nullopt).error(),
            ModelError::empty_value("table"));
}

TEST_F(Records, LongSortTextsTravelAsCheckedReferences) {
  const std::string long_a(5000, 'a');
  add_record(store, table.id, "x1", 0, fmt::format(R"({{"note":"{}1"}})", long_a));
  add_record(store, table.id, "x2", 1, fmt::format(R"({{"note":"{}2"}})", long_a));
  add_record(store, table.id, "x3", 2, fmt::format(R"({{"note":"{}3"}})", long_a));
  const auto sorted = by({{"note", SortDirection::Asc, std::nullopt}});
  auto page = query_table_records(store, table.id, {}, sorted, 1, first(), std::vector<std::string>{}, std::nullopt);
  ASSERT_TRUE(page) << page.error().message();
  ASSERT_TRUE(page->next_cursor);
  EXPECT_LE(page->next_cursor->size(), 4096u);
  auto cursor = query::read_query_cursor(*page->next_cursor);
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(cursor->sort_values[0].is<query::WireValue::TextReference>());
  EXPECT_EQ(cursor->sort_values[0].get_if<query::WireValue::TextReference>()->digest,
            text_reference_of(table.id, "x1", sorted.keys, 0, long_a + "1"));
  // Requested fields [] still load the sort field for the cursor, but do not return it.
  EXPECT_TRUE(page->records[0].record.fields.empty());

  auto next =
      query_table_records(store, table.id, {}, sorted, 1, after(*page->next_cursor), std::nullopt, std::nullopt);
  ASSERT_TRUE(next) << next.error().message();
  EXPECT_EQ(ids_of(*next), std::vector<std::string>{"x2"});

  ASSERT_TRUE(run_sql(store.connection(), "INSERT INTO local_search_write_owner (id) VALUES (1)"));
  ASSERT_TRUE(
      run_sql(store.connection(),
              "UPDATE local_record_data SET fields = jsonb_set(fields, '$.note', 'changed') WHERE record_id = 'x1'"));
  ASSERT_TRUE(run_sql(store.connection(), "DELETE FROM local_search_write_owner"));
  EXPECT_EQ(query_table_records(store, table.id, {}, sorted, 1, after(*page->next_cursor), std::nullopt, std::nullopt)
                .error(),
            ModelError::invalid_value("cursor"));
}

TEST_F(Records, SortValuesMirrorTheSqlOrdering) {
  model::SelectConfig config;
  config.choices = {{model::ChoiceColor::Blue, "c1", "One"}, {model::ChoiceColor::Red, "c2", "Two"}};
  const std::vector<FieldDef> fields = {field("t", "T"), field("n", "N", FieldType::Number{}),
                                        field("s", "S", FieldType::SingleSelect{config}),
                                        field("j", "J", FieldType::Json{})};
  struct Case {
    model::SortKey key;
    CellMap cells;
    query::WireValue expected;
  };
  const auto key = [](std::string id, std::optional<std::string> path = {}) {
    return model::SortKey{std::move(id), SortDirection::Asc, std::move(path)};
  };
  const std::vector<Case> cases = {
      {key("t"), {{"t", CellValue::text("Hi")}}, query::WireValue::Text{"Hi"}},
      {key("t"), {{"t", CellValue::text("")}}, query::WireValue::Null{}},
      {key("t"), {}, query::WireValue::Null{}},
      {key("n"), {{"n", CellValue::number(2.5)}}, query::WireValue::Number{2.5}},
      {key("s"), {{"s", CellValue::text("c2")}}, query::WireValue::Number{1}},
      {key("s"), {{"s", CellValue::text("gone")}}, query::WireValue::Number{2}},
      {key("j"), {{"j", CellValue::json("[1]")}}, query::WireValue::Text{"[1]"}},
      {key("_created_at"), {}, query::WireValue::Null{}},
  };
  for (const auto& c : cases) {
    auto v = record_sort_value(RecordRow{"r", "t", 0, c.cells}, c.key, fields);
    ASSERT_TRUE(v) << c.key.field_id;
    EXPECT_EQ(*v, c.expected) << c.key.field_id;
  }
  EXPECT_EQ(record_sort_value(RecordRow{"r", "t", 0, {{"n", CellValue::text("x")}}}, key("n"), fields).error(),
            ModelError::invalid_value("cursor"));
}

}  // namespace
}  // namespace korvell::storage

namespace korvell::storage {
namespace {

using contract::AggregateSpec;
using contract::Metric;
using contract::MetricOperation;
using model::FieldType;
using testing::field;
using testing::make_table;
using testing::memory_store;

class Aggregates : public ::testing::Test {
 protected:
  void SetUp() override {
    model::SelectConfig tags;
    tags.choices = {{model::ChoiceColor::Blue, "x", "Ex"}, {model::ChoiceColor::Red, "y", "Why"}};
    model::FormulaDefinition twice;
    twice.expression = "{amount} * 2";
    twice.referenced_field_ids = {"amount"};
    FieldType::Date stamp;
    stamp.options.include_time = true;
    table = make_table(store, "Deals",
                       {field("amount", "Amount", FieldType::Number{}), field("kind", "Kind"),
                        field("tags", "Tags", FieldType::MultiSelect{tags}), field("at", "At", stamp),
                        field("twice", "Twice", FieldType::Formula{twice})});
  }
  void add(const std::string& id, std::int64_t position, const std::string& json) {
    testing::insert_raw_record(store, table.id, id, position, json);
  }
  AggregateSpec spec(std::vector<Metric> metrics, std::optional<contract::GroupBy> group = {}) {
    AggregateSpec s;
    s.source.table_id = table.id;
    s.metrics = std::move(metrics);
    s.group_by = std::move(group);
    s.limit = 10;
    return s;
  }
  static Metric metric(MetricOperation op, std::optional<std::string> field_id = {}) {
    return Metric{op, std::move(field_id), std::nullopt, "m", std::nullopt};
  }
  static std::vector<std::pair<std::string, double>> pairs(const query::AggregateResult& r) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& row : r.rows) out.emplace_back(row.group_key.value_or("<none>"), row.values.at(0).value_or(-1));
    return out;
  }

  WorkspaceStore store = memory_store();
  NewTablePlan table;
};

TEST_F(Aggregates, UngroupedFiguresOverAnEmptyTable) {
  auto result =
      run_interface_aggregate(store, spec({metric(MetricOperation::Count), metric(MetricOperation::Sum, "amount")}));
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_EQ(result->rows.size(), 1u);
  EXPECT_EQ(result->rows[0].values, (std::vector<std::optional<double>>{0.0, std::nullopt}));
  auto missing = spec({metric(MetricOperation::Count)});
  missing.source.table_id = "nope";
  EXPECT_EQ(run_interface_aggregate(store, missing).error(), ModelError::invalid_value("table"));
}

TEST_F(Aggregates, GroupsByTextChoicesAndBuckets) {
  // 2024-03-03 is a Sunday; the 9th the following Saturday.
  const std::int64_t mar3 = 1709424000000;
  add("a", 0, R"({"amount":10,"kind":"Lead","tags":"[\"x\",\"y\"]","at":)" + std::to_string(mar3) + "}");
  add("b", 1, R"({"amount":5,"kind":"lead","tags":"[\"y\"]","at":)" + std::to_string(mar3 + 6 * 86400000LL) + "}");
  add("c", 2, R"({"amount":0,"kind":"","tags":"[]"})");
  add("d", 3, R"({"amount":1})");

  auto by_kind = run_interface_aggregate(
      store, spec({metric(MetricOperation::Count), metric(MetricOperation::CountNonEmpty, "kind")},
                  contract::GroupBy{"kind", std::nullopt, std::nullopt, false}));
  ASSERT_TRUE(by_kind) << by_kind.error().message();
  EXPECT_EQ(pairs(*by_kind), (std::vector<std::pair<std::string, double>>{{"Lead", 1}, {"lead", 1}, {"<none>", 2}}));
  EXPECT_EQ(by_kind->rows[2].values[1], 0.0);

  auto by_tag = run_interface_aggregate(
      store, spec({metric(MetricOperation::Count)}, contract::GroupBy{"tags", std::nullopt, std::nullopt, false}));
  ASSERT_TRUE(by_tag) << by_tag.error().message();
  EXPECT_EQ(pairs(*by_tag), (std::vector<std::pair<std::string, double>>{{"Ex", 1}, {"Why", 2}}));

  ASSERT_TRUE(run_sql(
      store.connection(),
      "INSERT INTO storage_metadata (key, value) VALUES ('regional_settings_v1', '{\"week_start\":\"sunday\"}') "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
  auto by_week =
      run_interface_aggregate(store, spec({metric(MetricOperation::Sum, "amount")},
                                          contract::GroupBy{"at", std::nullopt, contract::TimeBucket::Week, false}));
  ASSERT_TRUE(by_week) << by_week.error().message();
  EXPECT_EQ(pairs(*by_week), (std::vector<std::pair<std::string, double>>{{"2024-03-03 00:00:00", 15}, {"<none>", 1}}));

  AggregateSpec ratio =
      spec({Metric{MetricOperation::Calculated, std::nullopt, std::nullopt, "r",
                   query::read_aggregate_expression("SUM({amount}) / SUM({twice}) * 0", table.fields).value()}});
  auto calculated = run_interface_aggregate(store, ratio);
  ASSERT_TRUE(calculated) << calculated.error().message();
  EXPECT_EQ(calculated->rows[0].values[0], 0.0);
  AggregateSpec divide_by_zero =
      spec({Metric{MetricOperation::Calculated, std::nullopt, std::nullopt, "r",
                   query::read_aggregate_expression("SUM({amount}) / (COUNT() - COUNT())", table.fields).value()}});
  EXPECT_EQ(run_interface_aggregate(store, divide_by_zero)->rows[0].values[0], std::nullopt);
}

TEST_F(Aggregates, RefusesOverriddenFormulasAndOverfullArrays) {
  add("a", 0, R"({"amount":2})");
  auto sum_twice = spec({metric(MetricOperation::Sum, "twice")});
  auto computed = run_interface_aggregate(store, sum_twice);
  ASSERT_TRUE(computed) << computed.error().message();
  EXPECT_EQ(computed->rows[0].values[0], 4.0);
  add("b", 1, R"({"amount":3,"twice":"manual"})");
  EXPECT_EQ(run_interface_aggregate(store, sum_twice).error(), ModelError::invalid_value("aggregate formula override"));

  std::string many = "[";
  for (int i = 0; i < 257; ++i) many += (i == 0 ? "" : ",") + std::string("\\\"t") + std::to_string(i) + "\\\"";
  add("c", 2, R"({"tags":")" + many + R"(]"})");
  EXPECT_EQ(run_interface_aggregate(store, spec({metric(MetricOperation::Count)},
                                                contract::GroupBy{"tags", std::nullopt, std::nullopt, false}))
                .error(),
            ModelError::invalid_value("json path unnest overflow"));
}

}  // namespace
}  // namespace korvell::storage

namespace korvell::storage {
namespace {

using model::FieldType;
using testing::field;
using testing::make_table;
using testing::memory_store;

struct CapturedExport {
  std::string bytes;
  int cancel_after_rows = -1;
  std::int64_t progress_rows = -1;
  ExportSink sink() {
    ExportSink s;
    s.write = [this](std::string_view b) {
      bytes.append(b);
      return true;
    };
    s.is_cancelled = [this] { return cancel_after_rows >= 0 && progress_rows >= cancel_after_rows; };
    s.on_progress = [this](std::int64_t rows, std::uint64_t) { progress_rows = rows; };
    return s;
  }
};

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    model::SelectConfig tags;
    tags.choices = {{model::ChoiceColor::Blue, "x", "Ex"}, {model::ChoiceColor::Red, "y", "Why"}};
    table = make_table(store, "Sales 2024",
                       {field("notes", "Notes"), field("amount", "Amount", FieldType::Number{}),
                        field("tags", "Tags", FieldType::MultiSelect{tags})});
    name_id = table.fields[0].id;
  }
  void add(const std::string& id, std::int64_t position, const std::string& json) {
    auto& c = store.connection();
    ASSERT_TRUE(run_sql(c, "INSERT OR IGNORE INTO local_search_write_owner (id) VALUES (1)"));
    ASSERT_TRUE(run_sql(c,
                        "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                        "VALUES (?1, ?2, ?3, 0, 0)",
                        id, table.id, position));
    ASSERT_TRUE(run_sql(c,
                        "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                        "VALUES (?1, ?2, jsonb(?3), 0)",
                        id, table.id, json));
    ASSERT_TRUE(run_sql(c, "DELETE FROM local_search_write_owner"));
    ASSERT_TRUE(
        run_sql(c, "UPDATE local_table_stats SET record_count = record_count + 1 WHERE table_id = ?1", table.id));
  }
  ExportRequest request(ExportScope scope, ExportOptions options = {}) {
    return ExportRequest{std::move(scope), table.id, options};
  }

  WorkspaceStore store = memory_store();
  NewTablePlan table;
  std::string name_id;
};

TEST_F(Exports, CsvLinesAreQuotedGuardedAndTyped) {
  add("r1", 0, "{\"" + name_id + R"(":"Ann","amount":3.0,"tags":"[\"y\",\"x\",\"gone\"]"})");
  add("r2", 1, "{\"" + name_id + R"(":"=cmd","notes":"say \"hi\"","amount":2.5})");
  CapturedExport out;
  auto sink = out.sink();
  auto outcome = write_table_export(store, request({ExportScope::AllRows{}}), sink);
  ASSERT_TRUE(outcome) << outcome.error().message();
  const auto& done = std::get<ExportCompleted>(*outcome);
  EXPECT_EQ(done.file_name, "Sales_2024.csv");
  EXPECT_EQ(done.rows, 2);
  EXPECT_EQ(out.bytes,
            "\xEF\xBB\xBF\"Name\",\"Notes\",\"Amount\",\"Tags\"\r\n"
            "\"Ann\",\"\",\"3\",\"Why, Ex\"\r\n"
            "\"'=cmd\",\"say \"\"hi\"\"\",\"2.5\",\"\"\r\n");
  EXPECT_EQ(done.bytes, out.bytes.size());

  CapturedExport semi;
  auto semi_sink = semi.sink();
  ExportOptions options;
  options.delimiter = ExportDelimiter::Semicolon;
  options.raw_text = true;
  ASSERT_TRUE(write_table_export(store, request({ExportScope::AllRows{}}, options), semi_sink));
  EXPECT_NE(semi.bytes.find("\"=cmd\";\"say"), std::string::npos);
}

TEST_F(Exports, JsonObjectsOnePerLine) {
  add("r1", 0, "{\"" + name_id + R"(":"Ann","amount":1})");
  add("r2", 1, "{\"" + name_id + R"(":"Bo"})");
  CapturedExport out;
  auto sink = out.sink();
  ExportOptions options;
  options.format = ExportFormat::Json;
  auto outcome = write_table_export(store, request({ExportScope::AllRows{}}, options), sink);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(out.bytes,
            "[{\"Name\":\"Ann\",\"Notes\":null,\"Amount\":1.0,\"Tags\":null}\n"
            ",{\"Name\":\"Bo\",\"Notes\":null,\"Amount\":null,\"Tags\":null}\n\n]\n");
  EXPECT_EQ(std::get<ExportCompleted>(*outcome).file_name, "Sales_2024.json");
}

TEST_F(Exports, ScopesPlanTheirRows) {
  add("r1", 0, "{\"" + name_id + R"(":"Ann"})");
  add("r2", 1, "{\"" + name_id + R"(":"Bo"})");
  auto selected = plan_table_export(store, request({ExportScope::SelectedRows{{"r2", "zz", "r2"}}}));
  ASSERT_TRUE(selected) << selected.error().message();
  EXPECT_EQ(selected->rows.count, 2);
  CapturedExport out;
  auto sink = out.sink();
  auto outcome = write_table_export(store, request({ExportScope::SelectedRows{{"r2", "zz", "r2"}}}), sink);
  EXPECT_EQ(std::get<ExportCompleted>(*outcome).rows, 1);
  EXPECT_EQ(plan_table_export(store, request({ExportScope::SelectedRows{{"a-b"}}})).error(),
            ModelError::invalid_value("record"));

  contract::AggregateSpec chart;
  chart.source.table_id = table.id;
  chart.metrics = {{contract::MetricOperation::Count, std::nullopt, std::nullopt, "Rows", std::nullopt}};
  chart.limit = 5;
  ExportOptions json;
  json.format = ExportFormat::Json;
  EXPECT_EQ(plan_table_export(store, request({ExportScope::Chart{chart, {}}}, json)).error(),
            ModelError::invalid_value("export format"));
  CapturedExport chart_out;
  auto chart_sink = chart_out.sink();
  ASSERT_TRUE(write_table_export(store, request({ExportScope::Chart{chart, {}}}), chart_sink));
  EXPECT_EQ(chart_out.bytes, "\xEF\xBB\xBF\"Rows\"\r\n\"2\"\r\n");

  model::FilterGroup only_bo;
  only_bo.items.push_back({name_id, model::FilterOperator::Is, model::FilterValue::Text{"bo"}, std::nullopt});
  contract::TableBlockSource block;
  block.table_id = table.id;
  block.field_ids = {name_id};
  auto interface_rows = plan_table_export(store, request({ExportScope::InterfaceTable{block, only_bo}}));
  ASSERT_TRUE(interface_rows) << interface_rows.error().message();
  EXPECT_EQ(interface_rows->rows.count, 1);
  EXPECT_EQ(interface_rows->columns.size(), 1u);

  EXPECT_EQ(plan_table_export(store, ExportRequest{{ExportScope::AllRows{}}, "bad id", {}}).error(),
            ModelError::invalid_value("table"));
}

TEST(ExportColumns, ViewLayoutOrdersAndHides) {
  const std::vector<FieldDef> fields = {field("A", "A"), field("B", "B"), field("C", "C"), field("D", "D")};
  const auto labels = [](const std::vector<query::ExportColumn>& columns) {
    std::string s;
    for (const auto& c : columns) s += c.label;
    return s;
  };
  EXPECT_EQ(labels(export_view_columns(fields, {})), "ABCD");
  // D is not in the layout: it takes its field index 3.
  EXPECT_EQ(labels(export_view_columns(fields, {{"t", "A", 2}, {"t", "B", 0}, {"t", "C", 1}})), "BCAD");
  EXPECT_EQ(labels(export_view_columns(fields, {{"t", "B", 1}, {"t", "A", 1}, {"t", "C", 0, 180, false}})), "ABD");
  std::vector<ViewColumn> hidden;
  for (const auto& f : fields) hidden.push_back({"t", f.id, 0, 180, false});
  EXPECT_EQ(labels(export_view_columns(fields, hidden)), "ABCD");
}

}  // namespace
}  // namespace korvell::storage

namespace korvell::storage {
namespace {

TEST(ColumnPromotion, OnePathBecomesOneColumn) {
  WorkspaceStore store = testing::memory_store();
  auto table = testing::make_table(store, "Leads", {testing::field("data", "Data", model::FieldType::Json{})});
  auto& c = store.connection();
  ASSERT_TRUE(run_sql(c, "INSERT OR IGNORE INTO local_search_write_owner (id) VALUES (1)"));
  ASSERT_TRUE(run_sql(c,
                      "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                      "VALUES ('r1', ?1, 0, 0, 0)",
                      table.id));
  ASSERT_TRUE(run_sql(c,
                      "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                      "VALUES ('r1', ?1, jsonb('{\"data\":\"{\\\"n\\\":3}\"}'), 0)",
                      table.id));
  ASSERT_TRUE(run_sql(c, "DELETE FROM local_search_write_owner"));
  PromotePathSpec spec{table.id, "data", "", "/n", "N", std::string("r1")};
  auto column = promote_json_path_column(store, spec);
  ASSERT_TRUE(column) << column.error().message();
  auto fields = load_table_fields(store, table.id);
  ASSERT_TRUE(fields);
  ASSERT_NE(find_table_field(*fields, *column), nullptr);
  EXPECT_EQ(find_table_field(*fields, *column)->label, "N");
  spec.source_field_id = "nope";
  EXPECT_FALSE(promote_json_path_column(store, spec));
}

}  // namespace
}  // namespace korvell::storage
