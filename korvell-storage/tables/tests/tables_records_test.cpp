#include <gtest/gtest.h>

#include "model/cell_override.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using testing::count_rows;
using testing::memory_store;

FieldTypeMap one_field(FieldType type) { return FieldTypeMap{{"f", std::move(type)}}; }

TEST(RecordFields, StrictAndLenientNormalisation) {
  std::string override_text = model::make_override_cell(CellValue::text("x"), CellValue::text("y")).as_json();
  struct Case {
    FieldType type;
    std::string stored;
    std::optional<CellValue> strict;
    std::optional<CellValue> lenient;
  };
  std::vector<Case> cases = {
      {FieldType::Number{}, R"("12")", std::nullopt, CellValue::text("12")},
      {FieldType::Number{}, "12.5", CellValue::number(12.5), CellValue::number(12.5)},
      {FieldType::Date{}, "1.5", std::nullopt, CellValue::number(1.5)},
      {FieldType::Date{}, "86400000", CellValue::date(86400000), CellValue::date(86400000)},
      {FieldType::Json{}, R"("{\"a\":1}")", CellValue::json(R"({"a":1})"), CellValue::json(R"({"a":1})")},
      {FieldType::Json{}, R"("two words")", std::nullopt, CellValue::text("two words")},
      {testing::enrichment_type(), R"("  [1,2]")", CellValue::json("  [1,2]"), CellValue::json("  [1,2]")},
      {testing::enrichment_type(), R"("word")", CellValue::text("word"), CellValue::text("word")},
      {FieldType::Text{}, "true", std::nullopt, CellValue::boolean(true)},
      {FieldType::Text{}, "null", std::nullopt, std::nullopt},
      {FieldType::Text{}, "[1]", std::nullopt, CellValue::json("[1]")},
      {FieldType::Formula{}, platform::json::quote(override_text), CellValue::json(override_text),
       CellValue::json(override_text)},
      {FieldType::Formula{}, R"("plain")", std::nullopt, CellValue::text("plain")},
  };
  for (const auto& c : cases) {
    std::string data = R"({"f":)" + c.stored + R"(,"gone":1})";
    auto strict = decode_record_fields(data, one_field(c.type), false);
    auto lenient = decode_record_fields(data, one_field(c.type), true);
    ASSERT_TRUE(strict && lenient) << data;
    EXPECT_EQ(strict->contains("f") ? std::optional(strict->at("f")) : std::nullopt, c.strict) << data;
    EXPECT_EQ(lenient->contains("f") ? std::optional(lenient->at("f")) : std::nullopt, c.lenient) << data;
    EXPECT_FALSE(strict->contains("gone"));
  }
  EXPECT_EQ(decode_record_fields("[1]", one_field(FieldType::Text{}), false).error(),
            ModelError(ModelError::InvalidValue{"record fields"}));
}

class RecordStore : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ = testing::make_table(store_, "People", {testing::field("f_num", "Num", FieldType::Number{})});
    other_ = testing::make_table(store_, "Other");
    name_id_ = plan_.fields[0].id;
  }
  Result<void> append(const std::string& id, std::int64_t position, const std::string& table = "") {
    return ensure_record_row(store_, id, table.empty() ? plan_.id : table, position, 1000, false);
  }
  FieldIdSet field_set() { return table_field_id_set(plan_.id, plan_.fields); }
  WorkspaceStore store_ = memory_store();
  NewTablePlan plan_;
  NewTablePlan other_;
  std::string name_id_;
};

TEST_F(RecordStore, AppendKeepsPositionsDenseAndIsIdempotent) {
  ASSERT_TRUE(append("r0", 0));
  ASSERT_TRUE(append("r0", 0));  // only refreshes the time
  EXPECT_EQ(append("r1", 2).error(), ModelError(ModelError::InvalidValue{"record position"}));
  EXPECT_EQ(append("r0", 0, other_.id).error(), ModelError(ModelError::InvalidValue{"record position"}));
  EXPECT_EQ(append("r9", -1).error(), ModelError(ModelError::InvalidValue{"record position"}));
  ASSERT_TRUE(append("r1", 1));
  EXPECT_EQ(*table_record_count(store_, plan_.id), 2u);
  EXPECT_EQ(count_rows(store_, "SELECT next_position FROM local_table_stats WHERE table_id = '" + plan_.id + "'"), 2);
  auto record = load_record(store_, "r1");
  ASSERT_TRUE(record && *record);
  EXPECT_TRUE((*record)->fields.empty());
  EXPECT_EQ((*record)->position, 1);
}

TEST_F(RecordStore, PatchesMergeAndClear) {
  ASSERT_TRUE(append("r0", 0));
  std::vector<RecordCellPatch> patches = {
      {"r0",
       {CellChange{CellChange::Set{name_id_, R"("Ada")"}}, CellChange{CellChange::Set{"f_num", "1"}},
        CellChange{CellChange::Set{"f_num", "2"}}}}};
  ASSERT_TRUE(apply_cell_patches(store_, field_set(), plan_.id, patches, 2000));
  auto record = load_record(store_, "r0");
  EXPECT_EQ((*record)->fields.at(name_id_), CellValue::text("Ada"));
  EXPECT_EQ((*record)->fields.at("f_num"), CellValue::number(2));
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_search_cells_fts WHERE local_search_cells_fts MATCH 'Ada'"),
            1);

  std::vector<RecordCellPatch> clear = {
      {"r0", {CellChange{CellChange::Set{"f_num", "null"}}, CellChange{CellChange::Clear{name_id_}}}}};
  ASSERT_TRUE(apply_cell_patches(store_, field_set(), plan_.id, clear, 3000));
  EXPECT_TRUE((*load_record(store_, "r0"))->fields.empty());
  // The search index follows the cells: nothing of "Ada" remains.
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_search_cells_fts WHERE local_search_cells_fts MATCH 'Ada'"),
            0);
}

// A value replaces the stored one whole, objects included (a merge patch
// would merge objects and drop their null members); fields already stored
// keep their place and new ones follow in the order written.
TEST_F(RecordStore, PatchValuesReplaceStoredValuesWhole) {
  ASSERT_TRUE(append("r0", 0));
  auto stored = [&] {
    return store_.connection().query_optional_text("SELECT json(fields) FROM local_record_data WHERE record_id = 'r0'");
  };
  auto set = [](const std::string& field, const std::string& json) { return CellChange{CellChange::Set{field, json}}; };
  struct Case {
    const char* name;
    std::vector<CellChange> changes;
    std::string expected;
  };
  const std::string name = "\"" + name_id_ + "\"";
  const std::vector<Case> cases = {
      {"first values", {set("f_num", "1"), set(name_id_, R"("Ada")")}, R"({"f_num":1,)" + name + R"(:"Ada"})"},
      {"object replaces a scalar",
       {set("f_num", R"({"a":1,"b":2})")},
       R"({"f_num":{"a":1,"b":2},)" + name + R"(:"Ada"})"},
      {"object replaces an object",
       {set("f_num", R"({"a":null,"c":3})")},
       R"({"f_num":{"a":null,"c":3},)" + name + R"(:"Ada"})"},
      {"scalar and removal",
       {set(name_id_, R"("Bo")"), CellChange{CellChange::Clear{"f_num"}}},
       "{" + name + R"(:"Bo"})"},
      {"removed field comes back last", {set("f_num", "[1,null]")}, "{" + name + R"(:"Bo","f_num":[1,null]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(apply_cell_patches(store_, field_set(), plan_.id, {{"r0", c.changes}}, 2000));
    auto text = stored();
    ASSERT_TRUE(text && *text);
    EXPECT_EQ(**text, c.expected);
  }
}

TEST_F(RecordStore, PatchRefusalsWriteNothing) {
  ASSERT_TRUE(append("r0", 0));
  using P = std::vector<RecordCellPatch>;
  struct Case {
    P patches;
    FieldIdSet set;
    ModelError expected;
  };
  std::vector<Case> cases = {
      {P{{"r0", {CellChange{CellChange::Set{"f_num", "1"}}}}, {"r0", {}}}, field_set(),
       ModelError::InvalidValue{"record"}},
      {P{{"r0", {CellChange{CellChange::Set{"f_num", "1 2"}}}}}, field_set(), ModelError::InvalidValue{"cell value"}},
      {P{{"r0", {CellChange{CellChange::Set{"nope", "1"}}}}}, field_set(), ModelError::InvalidValue{"field"}},
      {P{{"r0", {CellChange{CellChange::Set{"f_num", "1"}}}}}, table_field_id_set(other_.id, plan_.fields),
       ModelError::InvalidValue{"field table"}},
      {P{{"missing", {CellChange{CellChange::Set{"f_num", "1"}}}}}, field_set(), ModelError::StorageFailed{}},
  };
  for (const auto& c : cases) {
    auto r = apply_cell_patches(store_, c.set, plan_.id, c.patches, 5);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.expected);
  }
  EXPECT_TRUE((*load_record(store_, "r0"))->fields.empty());
  EXPECT_TRUE(apply_cell_patches(store_, field_set(), plan_.id, {{"r0", {}}}, 5));
}

TEST_F(RecordStore, VisitStopsAtFirstErrorAndReadsInChunks) {
  for (int i = 0; i < 1001; ++i) ASSERT_TRUE(append("r" + std::to_string(i), i));
  int visited = 0;
  auto r = for_each_table_record(store_, plan_.id, [&](const RecordRow&) -> Result<void> {
    if (++visited == 3) return invalid_value("stop");
    return {};
  });
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(r.error(), ModelError(ModelError::InvalidValue{"stop"}));

  std::vector<std::string> ids;
  for (int i = 0; i < 1001; ++i) ids.push_back("r" + std::to_string(i));
  auto values = load_records_fields(store_, plan_.id, ids, field_type_map(plan_.fields));
  ASSERT_TRUE(values);
  EXPECT_EQ(values->size(), 1001u);
}

TEST_F(RecordStore, CountNeedsStatsRow) {
  ASSERT_TRUE(run_sql(store_.connection(), "DELETE FROM local_table_stats WHERE table_id = ?1", plan_.id));
  EXPECT_EQ(table_record_count(store_, plan_.id).error(), ModelError(ModelError::StorageFailed{}));
}

TEST(CellJson, RecordFieldsAndUntagging) {
  std::map<std::string, CellValue, std::less<>> cells{
      {"b", CellValue::text("x")}, {"a", CellValue::number(2)}, {"c", CellValue::null()}};
  EXPECT_EQ(*record_fields_json(cells), R"({"a":2,"b":"x"})");

  struct Case {
    std::string in;
    std::optional<std::string> out;  // none: refused
  };
  std::vector<Case> cases = {
      {R"({"a": 1,  "b":"x"})", R"({"a": 1,  "b":"x"})"},
      {R"({"a":{"Text":"hi"},"b":2})", R"({"a":"hi","b":2})"},
      {R"({"a":{"Null":null},"b":2})", R"({"b":2})"},
      {R"({"b":{"Colour":1},"c":{"Text":"x","Json":"y"}})", R"({"b":{"Colour":1},"c":{"Text":"x","Json":"y"}})"},
      // Numbers and dates written as decimal text read as the model reads them.
      {R"({"a":{"Number":"1"},"b":{"Number":"1.5"},"c":{"Date":"86400000"}})", R"({"a":1,"b":1.5,"c":86400000})"},
      {R"({"a":{"Number":"x"}})", R"({"a":{"Number":"x"}})"},
      {R"({"a":"Null"})", R"({"a":"Null"})"},
      {R"({"a":{"Date":1.5}})", R"({"a":{"Date":1.5}})"},
      {R"({"a":{"Json":"not json"}})", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = untag_record_fields(c.in);
    EXPECT_EQ(r.has_value(), c.out.has_value()) << c.in;
    if (r && c.out) {
      EXPECT_EQ(*r, *c.out);
    }
  }
}

}  // namespace
}  // namespace korvell::storage
