#include <gtest/gtest.h>

#include <string>

#include "contract/interface/filter_json.hpp"
#include "search_test_tables.hpp"
#include "storage/tables/reads/export_preview.hpp"
#include "storage/tables/reads/id_window.hpp"
#include "storage/tables/reads/table_page.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

model::FilterGroup kind_is(const std::string& kind) {
  model::FilterCondition c;
  c.field_id = "f_kind";
  c.op = model::FilterOperator::Is;
  c.value = model::FilterValue::Text{kind};
  model::FilterGroup g;
  g.items.push_back(c);
  return g;
}

// Table "t1" with n records "r<i>" at positions 0..n-1; every third record
// is of kind "odd", the rest "even"; f_rank holds 1000 - i.
class InterfaceReadsPages : public ::testing::Test {
 protected:
  void make(int n) {
    add_table(store, "t1",
              {text_field("f_kind"), text_field("f_rank", model::FieldType::Number{}),
               model::FieldDef{"f_first", "first_name", "First", model::FieldType::Text{}}});
    must(store.connection().exec(
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) +
             ") INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
             "SELECT 'r' || i, 't1', i, 0, 0 FROM n; "
             "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
             "SELECT id, 't1', jsonb('{}'), 0 FROM local_records WHERE table_id = 't1'; "
             "UPDATE local_table_stats SET record_count = " +
             std::to_string(n) + ", next_position = " + std::to_string(n) + " WHERE table_id = 't1';"),
         "records");
    auto r = search::write_with_search_upkeep(
        store, search::SearchScope{search::SearchScope::Records{"[]"}}, [&]() -> Result<void> {
          return store.connection().exec(
              "UPDATE local_record_data SET fields = jsonb_object('f_kind', CASE WHEN position % 3 = 0 THEN 'odd' "
              "ELSE 'even' END, 'f_rank', 1000 - position, 'f_first', 'n' || position) FROM local_records r "
              "WHERE r.id = local_record_data.record_id");
        });
    must(r, "values");
  }

  void add_view(const std::string& id, bool is_default, const model::FilterGroup& filter,
                const std::vector<std::tuple<std::string, int, int, int>>& columns) {
    exec_bound(
        store,
        "INSERT INTO local_table_views (id, table_id, name, is_default, filter_json, sort_json, "
        "created_at_utc_ms, updated_at_utc_ms) VALUES (?1, 't1', ?1, CAST(?2 AS INTEGER), ?3, '{\"keys\":[]}', 0, 0)",
        {id, is_default ? "1" : "0", contract::filter_spec_to_json(model::FilterSpec{filter})});
    for (const auto& [field, width, visible, position] : columns) {
      exec_bound(
          store,
          "INSERT INTO local_view_columns (table_id, view_id, field_id, width_px, visible, position, "
          "updated_at_utc_ms) VALUES ('t1', ?1, ?2, CAST(?3 AS INTEGER), CAST(?4 AS INTEGER), CAST(?5 AS INTEGER), 0)",
          {id, field, std::to_string(width), std::to_string(visible), std::to_string(position)});
    }
  }

  TableSchema table() { return *load_table_with_fields(store, "t1").value(); }

  static std::vector<std::string> ids(const TablePage& page) {
    std::vector<std::string> out;
    for (const auto& r : page.records) out.push_back(r.id);
    return out;
  }

  WorkspaceStore store = search_store();
};

TEST_F(InterfaceReadsPages, OffsetsAreClampedToTheLastPage) {
  make(135);  // 45 records of kind "odd"
  struct Case {
    model::FilterGroup filter;
    std::int64_t offset;
    std::int64_t start;
    std::size_t records;
  };
  const Case cases[] = {
      {kind_is("odd"), 100, 40, 5},
      {kind_is("odd"), 25, 25, 20},
      {kind_is("none"), 10, 0, 0},
      {{}, 1000, 120, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    auto page =
        read_table_page_with_counts(store, table(), {"f_kind"}, c.filter, {}, 20, RecordPage{RecordPage::At{c.offset}});
    ASSERT_TRUE(page) << page.error().message();
    EXPECT_EQ(page->start, c.start);
    EXPECT_EQ(page->records.size(), c.records);
    EXPECT_EQ(page->table_count, 135);
  }
  auto odd =
      read_table_page_with_counts(store, table(), {"f_kind"}, kind_is("odd"), {}, 20, RecordPage{RecordPage::At{100}});
  EXPECT_EQ(odd->matching_count, 45);
  EXPECT_EQ(odd->records.front().id, "r120");  // the 41st odd record
  // Only the asked-for fields are loaded.
  EXPECT_EQ(odd->records.front().fields.size(), 1u);
}

TEST_F(InterfaceReadsPages, ColumnLayoutDefaults) {
  const std::vector<FieldDef> fields = {
      text_field("f_a"), model::FieldDef{"f_b", "company", "Company", model::FieldType::Text{}}, text_field("f_c")};
  const std::vector<ViewColumn> layout = {{"t1", "f_c", 0, 300, false}, {"t1", "f_c", 9, 10, true}};
  const std::vector<ResolvedColumn> expected = {{0, 160, false, true}, {1, 220, false, true}, {0, 300, true, false}};
  EXPECT_EQ(resolve_column_layout(fields, layout), expected);
  EXPECT_EQ(resolve_column_layout(fields, {}).size(), 3u);
}

TEST_F(InterfaceReadsPages, TableBlocksReadWithTheirSourceAndPageFilter) {
  make(30);
  contract::TableBlockSource source;
  source.table_id = "t1";
  source.page_size = 5;
  source.filter = model::FilterSpec{kind_is("odd")};
  auto page = read_interface_table_block(store, store.workspace_id(), source, std::nullopt, std::nullopt, 0);
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_EQ(page->matching_count, 10);
  EXPECT_EQ(page->field_ids, (std::vector<std::string>{"f_kind", "f_rank", "f_first"}));
  EXPECT_EQ(ids(*page), (std::vector<std::string>{"r0", "r3", "r6", "r9", "r12"}));

  // The page filter narrows the block's own filter; a sort override replaces the sort.
  model::FilterGroup high_rank;
  model::FilterCondition above;
  above.field_id = "f_rank";
  above.op = model::FilterOperator::Gt;
  above.value = model::FilterValue::Number{990};
  high_rank.items.push_back(above);
  const std::vector<model::SortKey> by_rank = {{"f_rank", model::SortDirection::Asc, std::nullopt}};
  page = read_interface_table_block(store, store.workspace_id(), source, high_rank, by_rank, 0);
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_EQ(page->matching_count, 4);
  EXPECT_EQ(ids(*page), (std::vector<std::string>{"r9", "r6", "r3", "r0"}));

  struct Case {
    const char* name;
    std::string workspace;
    contract::TableBlockSource source;
    std::int64_t offset;
    ModelError error;
  };
  auto with = [&](auto change) {
    contract::TableBlockSource s = source;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"other workspace", "ws_other", source, 0, ModelError::invalid_value("table")},
      {"negative offset", store.workspace_id(), source, -1, ModelError::invalid_value("query position")},
      {"page size 0", store.workspace_id(), with([](auto& s) { s.page_size = 0; }), 0,
       ModelError::invalid_value("interface table source")},
      {"page size 201", store.workspace_id(), with([](auto& s) { s.page_size = 201; }), 0,
       ModelError::invalid_value("interface table source")},
      {"field twice", store.workspace_id(), with([](auto& s) {
         s.field_ids = {"f_kind", "f_kind"};
       }),
       0, ModelError::invalid_value("interface table field")},
      {"unknown field", store.workspace_id(), with([](auto& s) { s.field_ids = {"f_zip"}; }), 0,
       ModelError::invalid_value("interface table field")},
      {"view source with its own filter", store.workspace_id(), with([](auto& s) {
         s.source_view_id = "view_1";
         s.field_ids = {"f_kind"};
       }),
       0, ModelError::invalid_value("interface table source")},
      {"bad view id", store.workspace_id(), with([](auto& s) {
         s.source_view_id = "view-1";
         s.field_ids = {"f_kind"};
         s.filter.reset();
       }),
       0, ModelError::invalid_value("interface source view")},
      // The view id's form is checked before the members a view source may not have.
      {"bad view id with its own filter", store.workspace_id(), with([](auto& s) {
         s.source_view_id = "view-1";
         s.field_ids = {};
       }),
       0, ModelError::invalid_value("interface source view")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_interface_table_block(store, c.workspace, c.source, std::nullopt, std::nullopt, c.offset);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(InterfaceReadsPages, ViewPagesShowTheVisibleColumnsInLayoutOrder) {
  make(12);
  add_view("view_default_t1", true, kind_is("odd"), {{"f_rank", 100, 1, 0}, {"f_kind", 100, 0, 1}});
  add_view("view_even", false, kind_is("even"), {{"f_first", 100, 1, 5}});
  auto page = read_table_view_page(store, store.workspace_id(), "t1", std::nullopt, std::nullopt, std::nullopt,
                                   RecordPage{RecordPage::First{}});
  ASSERT_TRUE(page) << page.error().message();
  // f_kind is hidden; f_first is not in the layout, so it shows at its index (2).
  EXPECT_EQ(page->field_ids, (std::vector<std::string>{"f_rank", "f_first"}));
  EXPECT_EQ(page->matching_count, 4);

  page = read_table_view_page(store, store.workspace_id(), "t1", std::string("view_even"), std::nullopt, std::nullopt,
                              RecordPage{RecordPage::First{}});
  ASSERT_TRUE(page) << page.error().message();
  // Not in the view's own layout: f_kind at index 0 and f_rank at index 1 come before f_first at 5.
  EXPECT_EQ(page->field_ids, (std::vector<std::string>{"f_kind", "f_rank", "f_first"}));
  EXPECT_EQ(page->matching_count, 8);
  EXPECT_EQ(page->records.size(), 8u);
}

TEST_F(InterfaceReadsPages, IdWindows) {
  make(450);
  struct Case {
    std::optional<std::uint32_t> page_size;
    std::optional<std::int64_t> offset;
    std::size_t count;
    bool has_more;
    std::string first;
  };
  const Case cases[] = {
      {0, 0, 50, true, "r0"},
      {7000, 0, 200, true, "r0"},
      {std::nullopt, std::nullopt, 200, true, "r0"},
      {std::nullopt, 300, 150, false, "r300"},
      {std::nullopt, 100, 200, true, "r100"},
      {std::nullopt, 500, 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset.value_or(-99));
    auto w = query_window_at_offset(store, "t1", {}, {}, c.page_size, c.offset);
    ASSERT_TRUE(w) << w.error().message();
    EXPECT_EQ(w->total, 450);
    EXPECT_EQ(w->record_ids.size(), c.count);
    EXPECT_EQ(w->has_more, c.has_more);
    if (c.count > 0) {
      EXPECT_EQ(w->record_ids.front(), c.first);
    }
  }
  // A sort key alone reads the ranked window.
  const std::vector<model::SortKey> by_rank = {{"f_rank", model::SortDirection::Asc, std::nullopt}};
  auto sorted = query_window_at_offset(store, "t1", {}, by_rank, 3, 0);
  ASSERT_TRUE(sorted);
  EXPECT_EQ(sorted->record_ids, (std::vector<std::string>{"r449", "r448", "r447"}));
  auto odd = query_window_at_offset(store, "t1", kind_is("odd"), {}, 2, 1);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->total, 150);
  EXPECT_EQ(odd->record_ids, (std::vector<std::string>{"r3", "r6"}));

  EXPECT_EQ(query_window_at_offset(store, std::string(129, 't'), {}, {}, 1, 0).error(),
            ModelError::invalid_value("table"));
  EXPECT_EQ(query_window_at_offset(store, "t-1", {}, {}, 1, 0).error(), ModelError::invalid_value("table"));
  EXPECT_EQ(query_window_at_offset(store, "t1", {}, {}, 1, -1).error(), ModelError::invalid_value("offset"));
}

TEST_F(InterfaceReadsPages, ExportPreviewSummarisesThePlan) {
  make(12);
  exec_bound(store, "UPDATE local_tables SET name = 'Q3 leads/2026' WHERE id = 't1'", {});
  ExportRequest request;
  request.table_id = "t1";
  request.scope.scope = ExportScope::AllRows{};
  auto csv = prepare_export_preview(store, request);
  ASSERT_TRUE(csv) << csv.error().message();
  EXPECT_EQ(csv->table_name, "Q3 leads/2026");
  EXPECT_EQ(csv->file_name, "Q3_leads_2026.csv");
  EXPECT_EQ(csv->row_count, 12u);
  EXPECT_FALSE(csv->columns.empty());
  request.options.format = ExportFormat::Json;
  EXPECT_EQ(prepare_export_preview(store, request).value().file_name, "Q3_leads_2026.json");

  exec_bound(store, "UPDATE local_table_stats SET record_count = 100001 WHERE table_id = 't1'", {});
  EXPECT_EQ(prepare_export_preview(store, request).error(), ModelError::invalid_value("export rows"));
}

}  // namespace
}  // namespace korvell::storage
