#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/unicode/utf8.hpp"
#include "search_test_tables.hpp"
#include "storage/tables/search/table_search.hpp"

namespace korvell::storage {
namespace {

using namespace testing;
using search::SearchHit;

class SearchTableRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    add_table(store, "t1",
              {text_field("f_name"), text_field("f_city"), text_field("f_note"),
               text_field("f_flag", model::FieldType::Boolean{})});
    add_records(store, "t1", {"r0", "r1", "r2", "r3", "r4", "r5"});
    const std::string big_json = "[" + std::string(600, '7') + "]";
    put_fields(store, {
                          {"r0", R"({"f_name":"xabcx","f_city":"Paris","f_note":"50% off"})"},
                          {"r1", R"({"f_name":"Abc Ltd","f_city":"Lyon","f_note":"500 units","f_flag":true})"},
                          {"r2", R"({"f_name":"Café Élan","f_city":"Paris","f_note":"abc again"})"},
                          {"r3", "{\"f_name\":\"json\",\"f_note\":\"" + big_json + "\"}"},
                          {"r4", "{\"f_name\":\"" + std::string(2100, 'a') + "zqx\",\"f_city\":\"Nice\"}"},
                          {"r5", R"({"f_name":"under_score","f_city":"Oslo","f_flag":false})"},
                      });
  }

  Result<search::TableSearchResult> find(std::string_view query, std::vector<std::string> fields = {},
                                         std::optional<std::int64_t> cursor = std::nullopt, std::int64_t limit = 100,
                                         const model::FilterSpec& filter = {}, const model::SortSpec& sort = {}) {
    if (fields.empty()) fields = {"f_name", "f_city", "f_note", "f_flag"};
    return search::search_table_records(store, "t1", filter, sort, fields, query, limit, cursor);
  }

  std::vector<std::string> hit_cells(std::string_view query) {
    auto r = find(query);
    EXPECT_TRUE(r) << query;
    std::vector<std::string> cells;
    if (r) {
      for (const auto& h : r->hits) cells.push_back(h.record_id + "." + h.field_id);
    }
    return cells;
  }

  WorkspaceStore store = search_store();
};

TEST_F(SearchTableRecords, ChecksComeInOrder) {
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> fields;
    std::string query;
    std::int64_t limit;
    std::optional<std::int64_t> cursor;
    ModelError error;
  };
  const std::vector<std::string> some = {"f_name"};
  const std::vector<std::string> many(121, "f_name");
  const std::vector<std::string> most(120, "f_name");
  const Case cases[] = {
      {"negative cursor first", " ", some, "", 0, -1, ModelError::invalid_value("search cursor")},
      {"blank table", "  ", some, "abc", 10, std::nullopt, ModelError::empty_value("table")},
      {"too many fields", "t1", many, "abc", 10, std::nullopt, ModelError::invalid_value("search fields")},
      {"long query", "t1", some, std::string(257, 'q'), 10, std::nullopt, ModelError::invalid_value("search query")},
      {"limit 0", "t1", some, "abc", 0, std::nullopt, ModelError::invalid_value("search limit")},
      {"limit 101", "t1", some, "abc", 101, std::nullopt, ModelError::invalid_value("search limit")},
      {"field in another case", "t1", {"F_NAME"}, "abc", 10, std::nullopt, ModelError::invalid_value("search field")},
      {"unknown field", "t1", {"f_name", "f_zip"}, "abc", 10, std::nullopt, ModelError::invalid_value("search field")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = search::search_table_records(store, c.table, {}, {}, c.fields, c.query, c.limit, c.cursor);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // The bounds themselves are accepted.
  EXPECT_TRUE(search::search_table_records(store, "t1", {}, {}, most, "abc", 1, std::nullopt));
  EXPECT_TRUE(search::search_table_records(store, "t1", {}, {}, some, std::string(256, 'q') + "  ", 100, 0));
  // Nothing to search: no statement runs, even for a table that does not exist.
  for (auto [fields, query] :
       {std::pair{some, std::string("   ")}, std::pair{std::vector<std::string>{}, std::string("abc")}}) {
    auto r = search::search_table_records(store, "no_such_table", {}, {}, fields, query, 10, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hits.empty());
    EXPECT_EQ(r->cell_hits, 0);
  }
}

TEST_F(SearchTableRecords, HitsAreConfirmedSubstrings) {
  struct Case {
    std::string query;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {"ABC", {"r0.f_name", "r1.f_name", "r2.f_note"}},
      {"50%", {"r0.f_note"}},
      {"r_s", {"r5.f_name"}},              // '_' is not a wildcard
      {"pa", {"r0.f_city", "r2.f_city"}},  // short query through the trigram list
      {"qj", {}},                          // no indexed trigram starts with it
      {"é", {"r2.f_name"}},                // one non-ASCII character: scan
      {"élan", {}},                        // SQL LOWER leaves É as it is
      {"777", {}},                         // large JSON never matches
      {"7", {}},
      {"1", {"r1.f_flag"}},  // booleans compare as 1 and 0
      {"zqx", {}},           // past the indexed 2048 characters
      {"  paris ", {"r0.f_city", "r2.f_city"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(hit_cells(c.query), c.cells);
  }
}

TEST_F(SearchTableRecords, ShortQueriesWithManyTrigramsFallBackToTheScan) {
  // 600 distinct trigrams start with "xq": more than the 512 the search reads.
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 600; ++i) {
    std::string value = "xq";
    platform::unicode::append_utf8(value, static_cast<char32_t>(0x4E00 + i));
    ids.push_back("m" + std::to_string(i));
    rows.emplace_back(ids.back(), "{\"f_note\":\"" + value + "\"}");
  }
  add_records(store, "t1", ids);
  put_fields(store, rows);
  auto match = search::build_search_match(store, "xq");
  ASSERT_TRUE(match);
  EXPECT_TRUE(std::holds_alternative<search::UseScan>(*match));
  auto r = find("XQ", {"f_note"}, std::nullopt, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cell_hits, 600);
  EXPECT_EQ(r->hits.front(), (SearchHit{6, "m0", "f_note"}));
  // A query holding U+001F never reads the index.
  auto unit = search::build_search_match(store, "ab\x1f");
  ASSERT_TRUE(unit);
  EXPECT_TRUE(std::holds_alternative<search::UseScan>(*unit));
}

TEST_F(SearchTableRecords, HitsOfARecordFollowTheCallersFieldOrder) {
  auto r = find("a", {"f_note", "f_city", "f_name"});
  ASSERT_TRUE(r);
  std::vector<std::string> r0;
  for (const auto& h : r->hits) {
    if (h.record_id == "r0") r0.push_back(h.field_id);
  }
  EXPECT_EQ(r0, (std::vector<std::string>{"f_city", "f_name"}));
}

TEST_F(SearchTableRecords, CursorPagesAndCounts) {
  add_records(store, "t1", {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "pa", "pb", "pc", "pd", "pe"});
  std::vector<std::pair<std::string, std::string>> rows;
  for (std::string id : {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "pa", "pb", "pc", "pd", "pe"}) {
    rows.emplace_back(id, R"({"f_name":"kiwi one","f_note":"kiwi two"})");
  }
  put_fields(store, rows);
  std::vector<SearchHit> all;
  std::optional<std::int64_t> cursor;
  for (int page = 0; page < 10; ++page) {
    auto r = find("kiwi", {}, cursor, 9);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cell_hits, 30);
    EXPECT_EQ(r->record_matches, 15);
    EXPECT_TRUE(r->more_than_limit);
    if (r->hits.empty()) break;
    all.insert(all.end(), r->hits.begin(), r->hits.end());
    cursor = r->hits.back().query_position;
  }
  // A page ends mid-record only at its limit; the cursor then skips the rest
  // of that record, so every page after the first starts at a new record.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().query_position, 6);
  EXPECT_EQ(all.back().query_position, 20);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const SearchHit& a, const SearchHit& b) {
    return a.query_position < b.query_position;
  }));
  EXPECT_LT(all.size(), 30u);
}

TEST_F(SearchTableRecords, PositionsAreRanksUnderTheFilterAndSort) {
  model::FilterSpec paris;
  model::FilterCondition is_paris;
  is_paris.field_id = "f_city";
  is_paris.op = model::FilterOperator::Is;
  is_paris.value = model::FilterValue::Text{"Paris"};
  paris.root.items.push_back(is_paris);
  model::SortSpec by_name_desc;
  by_name_desc.keys.push_back(model::SortKey{"f_name", model::SortDirection::Desc, std::nullopt});
  for (std::string query : {"a", "abc"}) {  // scan and index forms
    SCOPED_TRACE(query);
    auto r = find(query, {"f_name", "f_note"}, std::nullopt, 100, paris, by_name_desc);
    ASSERT_TRUE(r);
    // Paris records sorted by name descending: xabcx (rank 0), Café Élan (rank 1).
    std::vector<SearchHit> expected = {{0, "r0", "f_name"}, {1, "r2", "f_name"}, {1, "r2", "f_note"}};
    if (query == "abc") expected = {{0, "r0", "f_name"}, {1, "r2", "f_note"}};
    EXPECT_EQ(r->hits, expected);
    EXPECT_EQ(r->record_matches, 2);
  }
}

TEST_F(SearchTableRecords, IndexAndScanAgreeWithAPlainSubstringTest) {
  // Words chosen so that short and long queries land in many cells.
  const std::vector<std::string> words = {"amber", "Berlin", "crab", "dab", "Ember", "barn", "Ambit", "rabbit"};
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<std::vector<std::string>> values;
  for (int i = 0; i < 40; ++i) {
    const std::string id = "q" + std::to_string(i);
    ids.push_back(id);
    std::vector<std::string> v = {words[i % 8] + " " + words[(i * 3) % 8], words[(i * 5 + 1) % 8]};
    rows.emplace_back(id, "{\"g_name\":\"" + v[0] + "\",\"g_note\":\"" + v[1] + "\"}");
    values.push_back(v);
  }
  add_table(store, "t2", {text_field("g_name"), text_field("g_note")});
  add_records(store, "t2", ids);
  put_fields(store, rows);
  auto lower_ascii = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (std::string query : {"a", "b", "ab", "mb", "ber", "Amb", "rabb", "er b", "zz", "r"}) {
    SCOPED_TRACE(query);
    std::vector<SearchHit> expected;
    for (int i = 0; i < 40; ++i) {
      for (int f = 0; f < 2; ++f) {
        if (lower_ascii(values[i][f]).find(lower_ascii(query)) != std::string::npos) {
          expected.push_back({i, ids[i], f == 0 ? "g_name" : "g_note"});
        }
      }
    }
    auto r = search::search_table_records(store, "t2", {}, {}, {"g_name", "g_note"}, query, 100, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->hits,
              std::vector<SearchHit>(expected.begin(), expected.begin() + std::min<std::size_t>(100, expected.size())));
    EXPECT_EQ(r->cell_hits, static_cast<std::int64_t>(expected.size()));
  }
}

TEST_F(SearchTableRecords, CutIndexedTextsNeedEveryTrigramOfTheQuery) {
  // "abc" and "bcx" begin every "abcx" cell, so the rarer trigrams of
  // "abcxyz" narrow the index; a cell whose indexed text was cut at 2048
  // characters is still found only when its indexed part holds them all.
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::string>> rows;
  auto note = [&](const std::string& id, const std::string& value) {
    ids.push_back(id);
    rows.emplace_back(id, "{\"f_note\":\"" + value + "\"}");
  };
  for (int i = 0; i < 40; ++i) note("c" + std::to_string(i), "abcx " + std::to_string(i));
  const std::string filler(2100, 'q');
  note("tail", "cxyz " + filler + " abcxyz");         // the whole query only past the cut
  note("spread", "abcx cxyz " + filler + " abcxyz");  // past the cut, its trigrams before it
  note("head", "abcxyz " + filler);
  note("short", "ABCXYZ");
  note("parts", "xyz abc cxy");
  add_records(store, "t1", ids);
  put_fields(store, rows);

  model::FilterSpec not_empty;
  not_empty.root.items.push_back({"f_note", model::FilterOperator::IsNotEmpty, model::FilterValue(), std::nullopt});
  model::SortSpec by_note;
  by_note.keys.push_back(model::SortKey{"f_note", model::SortDirection::Asc, std::nullopt});
  struct Case {
    const char* name;
    model::FilterSpec filter;
    model::SortSpec sort;
  };
  const Case cases[] = {{"table order", {}, {}}, {"filtered", not_empty, {}}, {"sorted", {}, by_note}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = find("abcxyz", {"f_note"}, std::nullopt, 100, c.filter, c.sort);
    ASSERT_TRUE(r);
    std::vector<std::string> found;
    for (const auto& h : r->hits) found.push_back(h.record_id);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"head", "short", "spread"}));
    EXPECT_EQ(r->cell_hits, 3);
    EXPECT_EQ(r->record_matches, 3);
    auto plan = search::plan_table_search(store, "t1", {"f_note"}, "abcxyz", 100);
    ASSERT_TRUE(plan);
    auto counts =
        search::count_search_hits(store, "t1", c.filter, {"f_note"}, std::get<search::TableSearchPlan>(*plan));
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->cell_hits, 3);
  }
}

TEST_F(SearchTableRecords, CountsStopAtTenThousand) {
  add_table(store, "big", {text_field("b_a"), text_field("b_b")});
  must(store.connection().exec(
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
           "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
           "SELECT 'b' || i, 'big', i, 0, 0 FROM n; "
           "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
           "SELECT id, 'big', jsonb('{}'), 0 FROM local_records WHERE table_id = 'big'; "
           "UPDATE local_table_stats SET record_count = 10000, next_position = 10000 WHERE table_id = 'big';"),
       "records");
  auto r = search::write_with_search_upkeep(
      store, search::SearchScope{search::SearchScope::Records{"[]"}}, [&]() -> Result<void> {
        return store.connection().exec(
            "UPDATE local_record_data SET fields = jsonb('{\"b_a\":\"melon\",\"b_b\":\"melon\"}') WHERE table_id = 'big'");
      });
  ASSERT_TRUE(r);
  must(search::assign_search_slots(store, {{"big", "b_a"}, {"big", "b_b"}}), "slots");
  must(search::sync_search_cells(store, search::column_scope("big", "b_a"), search::SyncMode::Add), "index a");
  must(search::sync_search_cells(store, search::column_scope("big", "b_b"), search::SyncMode::Add), "index b");
  auto found = search::search_table_records(store, "big", {}, {}, {"b_a", "b_b"}, "melon", 5, 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->cell_hits, 10000);
  // Records are counted among the first 10001 cell hits only.
  EXPECT_EQ(found->record_matches, 5001);
  EXPECT_TRUE(found->hits_capped);
  EXPECT_TRUE(found->more_than_limit);
  EXPECT_EQ(found->hits, (std::vector<SearchHit>{{101, "b101", "b_a"},
                                                 {101, "b101", "b_b"},
                                                 {102, "b102", "b_a"},
                                                 {102, "b102", "b_b"},
                                                 {103, "b103", "b_a"}}));
}

}  // namespace
}  // namespace korvell::storage
