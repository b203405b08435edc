#include <gtest/gtest.h>

#include <string>

#include "search_test_tables.hpp"
#include "storage/tables/rows/import_writes.hpp"
#include "storage/tables/search/search_cells.hpp"
#include "storage/tables/search/search_upkeep.hpp"

namespace korvell::storage {
namespace {

using namespace testing;
using search::TableFieldSet;

class SearchIndexUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    add_table(store, "t1", {text_field("f_a"), text_field("f_b"), text_field("f_c")});
    add_table(store, "t2", {text_field("f_x")});
    add_records(store, "t1", {"r1", "r2", "r3"});
    add_records(store, "t2", {"s1"});
    fields = search::table_field_set("t1", {text_field("f_a"), text_field("f_b"), text_field("f_c")});
  }

  Result<void> write(const std::string& record, const std::string& field, const std::string& json) {
    return search::write_cell_values(store, fields, "t1", record, field, json, 100);
  }

  // The kept index must equal one rebuilt from the stored values.
  void expect_index_exact() {
    auto kept = index_terms(store);
    rebuild_index(store);
    EXPECT_EQ(kept, index_terms(store));
  }

  std::int64_t cell_id(const std::string& record, const std::string& field) {
    auto id = store.connection().prepare(
        "SELECT d.rowid * 1024 + s.slot FROM local_record_data d JOIN local_search_field_slots s "
        "ON s.table_id = d.table_id WHERE d.record_id = ?1 AND s.field_id = ?2");
    EXPECT_TRUE(id->bind(1, std::string_view(record)) && id->bind(2, std::string_view(field)));
    return *id->step() ? id->column_int64(0) : -1;
  }

  WorkspaceStore store = search_store();
  TableFieldSet fields;
};

TEST_F(SearchIndexUpkeep, MixedWritesKeepTheIndexExact) {
  put_fields(store, {{"r1", R"({"f_a":"Alpha Corp","f_b":42,"f_c":true})"},
                     {"r2", R"({"f_a":"Beta Labs","f_b":null})"},
                     {"r3", R"({"f_c":"gamma ray"})"}});
  must(search::replace_record_fields(store, search::records_scope({"s1"}), {{"s1", R"({"f_x":"Alpha other"})"}}, 1),
       "t2");
  expect_index_exact();

  must(write("r1", "f_a", R"("Alphabet Inc")"), "overwrite");
  must(write("r2", "f_b", "7.5"), "new field value");
  must(write("r3", "f_a", R"("delta")"), "first value of a field in a record");
  must(write("r3", "f_a", R"("delta")"), "same value");
  must(search::clear_cell_value(store, "r1", "f_c"), "clear");
  must(search::clear_cell_value(store, "r2", "f_c"), "clear an absent field");
  expect_index_exact();
  EXPECT_TRUE(cells_with(store, "alp").size() == 2);  // Alphabet Inc and Alpha other

  // A write undone by rolling back its transaction leaves the index as it was.
  auto before = index_terms(store);
  {
    auto tx = store.begin_write();
    ASSERT_TRUE(tx);
    must(write("r1", "f_a", R"("Zulu")"), "write in transaction");
    put_fields(store, {{"r2", R"({"f_a":"Yankee"})"}});
    EXPECT_FALSE(cells_with(store, "zul").empty());
    tx->rollback();
  }
  EXPECT_EQ(index_terms(store), before);
  EXPECT_TRUE(cells_with(store, "zul").empty());

  // Deleting a record removes all of its entries through the trigger.
  must(store.connection().exec("DELETE FROM local_record_data WHERE record_id = 'r3'"), "delete");
  EXPECT_TRUE(cells_with(store, "del").empty());
  expect_index_exact();
}

TEST_F(SearchIndexUpkeep, IndexedTextFollowsTheCapAndLargeJsonRules) {
  const std::string long_text(3000, 'q');
  const std::string json_array = "[" + std::string(600, '1') + "]";
  const std::string broken_json = "[" + std::string(600, 'k');
  put_fields(store, {{"r1", "{\"f_a\":\"" + long_text + "\",\"f_b\":true,\"f_c\":12.5}"},
                     {"r2", "{\"f_a\":\"" + json_array + "\",\"f_b\":\"" + broken_json + "\"}"}});
  // The bare trigram index cannot return texts; check entries by what they match.
  EXPECT_EQ(cells_with(store, "qqq"), std::set<std::int64_t>{cell_id("r1", "f_a")});
  EXPECT_EQ(cells_with(store, "12."), std::set<std::int64_t>{cell_id("r1", "f_c")});
  EXPECT_EQ(cells_with(store, "111"), std::set<std::int64_t>{});
  EXPECT_EQ(cells_with(store, "[kk"), std::set<std::int64_t>{cell_id("r2", "f_b")});
  // A boolean is indexed as 1 followed by the two separators.
  EXPECT_EQ(cells_with(store, "1\x1f\x1f"), std::set<std::int64_t>{cell_id("r1", "f_b")});
  expect_index_exact();
}

TEST_F(SearchIndexUpkeep, OldEntriesAreDeletedWithTheTextTheyWereWrittenWith) {
  const std::string long_text(3000, 'w');
  put_fields(store, {{"r1", R"({"f_a":"short"})"}});
  const std::int64_t id = cell_id("r1", "f_a");
  // Put the cell in the state an older version left: whole text, marked uncapped.
  must(store.connection().exec("INSERT INTO local_search_write_owner (id) VALUES (1)"), "owner");
  exec_bound(store, "UPDATE local_record_data SET fields = jsonb_set(fields, '$.\"f_a\"', ?1) WHERE record_id = 'r1'",
             {long_text});
  must(store.connection().exec("DELETE FROM local_search_write_owner"), "owner");
  rebuild_index(store);
  exec_bound(
      store,
      "INSERT INTO local_search_cells_fts (local_search_cells_fts, rowid, v) VALUES ('delete', CAST(?1 AS INTEGER), substr(?2, 1, 2048) || char(31, 31))",
      {std::to_string(id), long_text});
  exec_bound(store, "INSERT INTO local_search_cells_fts (rowid, v) VALUES (CAST(?1 AS INTEGER), ?2 || char(31, 31))",
             {std::to_string(id), long_text});
  exec_bound(store, "INSERT INTO local_search_uncapped (id) VALUES (CAST(?1 AS INTEGER))", {std::to_string(id)});

  must(write("r1", "f_a", R"("replaced")"), "write");
  EXPECT_EQ(store.connection().query_int64("SELECT COUNT(*) FROM local_search_uncapped").value(), 0);
  EXPECT_TRUE(cells_with(store, "www").empty());
  expect_index_exact();
}

// Entries written under older rules (whole long texts, capped large JSON) are
// deleted with their own texts by every scope form; marks of cells outside
// the scope stay until those cells are written.
TEST_F(SearchIndexUpkeep, EveryScopeFormDeletesOlderRuleEntries) {
  struct Case {
    const char* name;
    search::SearchScope scope;
  };
  const Case cases[] = {
      {"cells", search::cells_scope({{"r1", {"f_a"}}, {"r2", {"f_a"}}})},
      {"records", search::records_scope({"r1", "r2"})},
      {"column", search::column_scope("t1", "f_a")},
  };
  const std::string long_text(3000, 'w');
  const std::string large_json = "[" + std::string(600, '7') + "]";
  const std::string other_text(3000, 'v');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_fields(store, {{"r1", R"({"f_a":"one"})"}, {"r2", R"({"f_a":"two"})"}, {"r3", R"({"f_c":"three"})"}});
    // Leave each cell as an older version did: its raw value, its entry
    // written by the older rule, and the mark of that rule.
    struct Aged {
      const char* record;
      const char* field;
      std::string value;
      const char* mark;
    };
    const Aged aged[] = {{"r1", "f_a", long_text, "local_search_uncapped"},
                         {"r2", "f_a", large_json, "local_search_unskipped"},
                         {"r3", "f_c", other_text, "local_search_uncapped"}};
    must(store.connection().exec("INSERT INTO local_search_write_owner (id) VALUES (1)"), "owner");
    for (const auto& a : aged) {
      exec_bound(store,
                 "UPDATE local_record_data SET fields = jsonb_set(fields, '$.\"' || ?2 || '\"', ?3) "
                 "WHERE record_id = ?1",
                 {a.record, a.field, a.value});
    }
    must(store.connection().exec("DELETE FROM local_search_write_owner"), "owner");
    rebuild_index(store);
    for (const auto& a : aged) {
      const std::string id = std::to_string(cell_id(a.record, a.field));
      exec_bound(store,
                 "INSERT INTO local_search_cells_fts (local_search_cells_fts, rowid, v) SELECT 'delete', "
                 "CAST(?1 AS INTEGER), substr(?2, 1, 2048) || char(31, 31) WHERE substr(?2, 1, 1) <> '['",
                 {id, a.value});
      exec_bound(store,
                 "INSERT INTO local_search_cells_fts (rowid, v) VALUES (CAST(?1 AS INTEGER), ?2 || char(31, 31))",
                 {id, a.value});
      exec_bound(store, std::string("INSERT INTO ") + a.mark + " (id) VALUES (CAST(?1 AS INTEGER))", {id});
    }
    ASSERT_EQ(cells_with(store, "777"), std::set<std::int64_t>{cell_id("r2", "f_a")});

    must(search::replace_record_fields(store, c.scope,
                                       {{"r1", R"({"f_a":"fresh one"})"}, {"r2", R"({"f_a":"fresh two"})"}}, 2),
         "rewrite");
    EXPECT_TRUE(cells_with(store, "www").empty());
    EXPECT_TRUE(cells_with(store, "777").empty());
    EXPECT_EQ(cells_with(store, "fre"), (std::set<std::int64_t>{cell_id("r1", "f_a"), cell_id("r2", "f_a")}));
    EXPECT_EQ(cells_with(store, "vvv"), std::set<std::int64_t>{cell_id("r3", "f_c")});
    EXPECT_EQ(store.connection().query_int64("SELECT COUNT(*) FROM local_search_unskipped").value(), 0);
    EXPECT_EQ(store.connection().query_int64("SELECT id FROM local_search_uncapped").value(), cell_id("r3", "f_c"));

    must(write("r3", "f_c", R"("plain")"), "write the other cell");
    EXPECT_EQ(store.connection().query_int64("SELECT COUNT(*) FROM local_search_uncapped").value(), 0);
    EXPECT_TRUE(cells_with(store, "vvv").empty());
    expect_index_exact();
  }
}

// Imported records are indexed exactly whether their table's slots follow the
// field ids (the entries are then read from the stored fields in order) or not.
TEST_F(SearchIndexUpkeep, ImportedRecordsAreIndexedWhateverTheSlotOrder) {
  struct Case {
    const char* table;
    std::vector<std::string> slotted_first;
    bool slots_follow_ids;
  };
  const Case cases[] = {{"ta", {}, true}, {"tb", {"tb_b"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string table = c.table;
    const std::string a = table + "_a";
    const std::string b = table + "_b";
    add_table(store, table, {text_field(a), text_field(b)});
    add_records(store, table, {table + "_1", table + "_2"});
    for (const auto& field : c.slotted_first) must(search::ensure_search_slot(store, table, field), "slot");
    const search::FilledFields filled{{table, a}, {table, b}};
    must(write_imported_cells(store, "[\"" + table + "_1\",\"" + table + "_2\"]",
                              {{table + "_1", "{\"" + a + "\":\"alpha one\",\"" + b + "\":\"beta one\"}"},
                               {table + "_2", "{\"" + a + "\":\"alpha two\"}"}},
                              5, &filled),
         "import");
    EXPECT_EQ(search::slots_follow_field_ids(store, table).value(), c.slots_follow_ids);
    const auto tables_so_far = static_cast<std::size_t>(&c - cases) + 1;  // the cases' tables share the index
    EXPECT_EQ(cells_with(store, "alp").size(), 2 * tables_so_far);
    EXPECT_EQ(cells_with(store, "bet").size(), tables_so_far);
    expect_index_exact();
  }
}

TEST_F(SearchIndexUpkeep, CellWritesCheckTheirArguments) {
  struct Case {
    const char* name;
    Result<void> result;
    ModelError error;
  };
  auto other = search::table_field_set("t2", {text_field("f_x")});
  Case cases[] = {
      {"field outside the table", write("r1", "f_zz", "1"), ModelError::invalid_value("field")},
      {"field set of another table", search::write_cell_values(store, other, "t1", "r1", "f_x", "1", 1),
       ModelError::invalid_value("field table")},
      {"missing record", write("nope", "f_a", "1"), ModelError::storage_failed()},
      {"clearing a missing record", search::clear_cell_value(store, "nope", "f_a"), ModelError::storage_failed()},
      {"field id with a quote", search::clear_cell_value(store, "r1", "f\"a"), ModelError::invalid_value("field id")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result);
    EXPECT_EQ(c.result.error(), c.error);
  }
  EXPECT_EQ(store.connection().query_int64("SELECT COUNT(*) FROM local_search_write_owner").value(), 0);
}

TEST_F(SearchIndexUpkeep, WritingTheStoredValueAgainChangesNothing) {
  must(write("r1", "f_a", R"("same")"), "first");
  auto stamp = [&] {
    return store.connection()
        .query_int64("SELECT updated_at_utc_ms FROM local_record_data WHERE record_id = 'r1'")
        .value();
  };
  EXPECT_EQ(stamp(), 100);
  auto terms = index_terms(store);
  must(search::write_cell_values(store, fields, "t1", "r1", "f_a", R"("same")", 999), "again");
  EXPECT_EQ(stamp(), 100);
  EXPECT_EQ(index_terms(store), terms);
}

TEST_F(SearchIndexUpkeep, DirectWritesOfRecordFieldsAreRefused) {
  Connection& c = store.connection();
  EXPECT_FALSE(c.exec("UPDATE local_record_data SET fields = jsonb('{\"f_a\":1}') WHERE record_id = 'r1'"));
  EXPECT_NE(c.last_error_message().find("record fields are written only through the search index owner"),
            std::string::npos);
  add_records(store, "t1", {"r9"});  // empty fields need no marker
  must(c.exec("INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
              "VALUES ('r10', 't1', 50, 0, 0)"),
       "record row");
  EXPECT_FALSE(
      c.exec("INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
             "VALUES ('r10', 't1', jsonb('{\"f_a\":1}'), 0)"));
}

TEST_F(SearchIndexUpkeep, AHeldMarkerRefusesTheNestedWrite) {
  must(store.connection().exec("INSERT INTO local_search_write_owner (id) VALUES (1)"), "owner");
  bool ran = false;
  auto r = search::write_with_search_upkeep(store, search::one_cell_scope("r1", "f_a"), [&]() -> Result<void> {
    ran = true;
    return {};
  });
  EXPECT_FALSE(r);
  EXPECT_FALSE(ran);
  EXPECT_EQ(r.error(), ModelError::storage_failed());
}

TEST_F(SearchIndexUpkeep, AFailedWriteReleasesTheMarker) {
  auto r = search::write_with_search_upkeep(store, search::one_cell_scope("r1", "f_a"),
                                            []() -> Result<void> { return invalid_value("boom"); });
  EXPECT_EQ(r.error(), ModelError::invalid_value("boom"));
  EXPECT_EQ(store.connection().query_int64("SELECT COUNT(*) FROM local_search_write_owner").value(), 0);
}

TEST_F(SearchIndexUpkeep, SlotsAreTheLowestFreeOnesOfTheTable) {
  must(write("r1", "f_b", "1"), "b");
  must(write("r1", "f_a", "1"), "a");
  auto slot = [&](const std::string& table, const std::string& field) {
    auto s =
        store.connection().prepare("SELECT slot FROM local_search_field_slots WHERE table_id = ?1 AND field_id = ?2");
    EXPECT_TRUE(s->bind(1, std::string_view(table)) && s->bind(2, std::string_view(field)));
    return *s->step() ? s->column_int64(0) : -1;
  };
  EXPECT_EQ(slot("t1", "f_b"), 0);
  EXPECT_EQ(slot("t1", "f_a"), 1);
  must(search::ensure_search_slot(store, "t2", "f_x"), "other table");
  EXPECT_EQ(slot("t2", "f_x"), 0);
  // A null value gets no slot.
  put_fields(store, {{"r2", R"({"f_c":null})"}});
  EXPECT_EQ(slot("t1", "f_c"), -1);

  must(store.connection().exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1023) "
                               "INSERT INTO local_search_field_slots (table_id, field_id, slot) "
                               "SELECT 't3', 'g' || i, i FROM n"),
       "fill");
  auto full = search::assign_search_slots(store, {{"t3", "another"}});
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), ModelError::invalid_value("search slots"));
}

TEST_F(SearchIndexUpkeep, ColumnScopeReindexesOneFieldOfEveryRecord) {
  put_fields(store, {{"r1", R"({"f_a":"north","f_b":"keep"})"}, {"r2", R"({"f_a":"south"})"}});
  auto r = search::write_with_search_upkeep(store, search::column_scope("t1", "f_a"), [&]() -> Result<void> {
    return store.connection().exec(
        "UPDATE local_record_data SET fields = jsonb_set(fields, '$.\"f_a\"', upper(fields ->> '$.\"f_a\"')) "
        "WHERE table_id = 't1' AND fields ->> '$.\"f_a\"' IS NOT NULL");
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(cells_with(store, "nor"), cells_with(store, "NOR"));
  expect_index_exact();
}

TEST_F(SearchIndexUpkeep, MergeStepsEndWhenTheIndexIsMerged) {
  for (int i = 0; i < 20; ++i) must(write("r1", "f_a", "\"value " + std::to_string(i) + "\""), "write");
  must(store.connection().exec("INSERT INTO local_search_cells_fts (local_search_cells_fts) VALUES ('optimize')"),
       "optimize");
  auto step = search::merge_search_index_step(store);
  ASSERT_TRUE(step);
  EXPECT_FALSE(*step);
}

}  // namespace
}  // namespace korvell::storage
