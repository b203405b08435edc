#include "storage/tables/reads/table_page.hpp"

#include <algorithm>

#include "formula/compute/formula_plan.hpp"
#include "model/filter_spec.hpp"
#include "query/aggregate/page_filter.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/reads/count_cache.hpp"
#include "storage/tables/reads/export_plan.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/interface_checks.hpp"

namespace korvell::storage {
namespace {

std::uint32_t default_width(const FieldDef& field) {
  return field.key == "first_name" || field.key == "last_name" || field.key == "company" ? kWideColumnWidth
                                                                                         : kDefaultColumnWidth;
}

model::FilterGroup combined(const model::FilterGroup& own, const std::optional<model::FilterGroup>& page_filter) {
  auto both = query::combine_filter_groups(own, page_filter);
  return both ? std::move(*both) : model::FilterGroup{};
}

}  // namespace

std::vector<ResolvedColumn> resolve_column_layout(const std::vector<FieldDef>& fields,
                                                  const std::vector<ViewColumn>& layout) {
  std::vector<ResolvedColumn> columns;
  columns.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto entry =
        std::find_if(layout.begin(), layout.end(), [&](const ViewColumn& c) { return c.field_id == fields[i].id; });
    if (entry != layout.end()) {
      columns.push_back({entry->position, entry->width_px, true, entry->visible});
    } else {
      columns.push_back({static_cast<std::int64_t>(i), default_width(fields[i]), false, true});
    }
  }
  return columns;
}

Result<TablePage> read_table_page_with_counts(WorkspaceStore& store, const TableSchema& table,
                                              const std::vector<std::string>& field_ids,
                                              const model::FilterGroup& filter, const std::vector<model::SortKey>& sort,
                                              std::uint32_t page_size, const RecordPage& position) {
  if (auto ok = query::validate_filter(filter, table.fields); !ok) return std::unexpected(ok.error());
  if (auto ok = query::validate_sort_keys(sort, table.fields); !ok) return std::unexpected(ok.error());
  auto table_count = table_record_count(store, table.id);
  if (!table_count) return std::unexpected(table_count.error());
  std::int64_t matching = static_cast<std::int64_t>(*table_count);
  // Without any condition the table's own count serves.
  if (!model::filter_is_empty(filter)) {
    auto counted = cached_filtered_count(store, table.id, filter, table.fields);
    if (!counted) return std::unexpected(counted.error());
    matching = *counted;
  }
  if (matching < 0) return invalid_value("record count");
  const std::int64_t size = std::max<std::int64_t>(page_size, 1);
  const std::int64_t last_start = matching == 0 ? 0 : ((matching - 1) / size) * size;

  RecordPage page = position;
  if (auto* at = std::get_if<RecordPage::At>(&page.page); at != nullptr && at->position >= 0) {
    at->position = std::min(at->position, last_start);
  }
  const auto plan = formula::compile_table_formulas(table.fields);
  const std::vector<std::string> loaded = formula::fields_with_formula_inputs(plan, field_ids);
  const model::FilterSpec filter_spec{filter};
  const model::SortSpec sort_spec{sort};
  auto read = query_table_records(store, table.id, filter_spec, sort_spec, page_size, page, loaded, table.fields);
  if (!read) return std::unexpected(read.error());
  if (matching > 0 && read->records.empty()) {
    const bool before = std::holds_alternative<RecordPage::Before>(position.page);
    read = query_table_records(store, table.id, filter_spec, sort_spec, page_size,
                               RecordPage{RecordPage::At{before ? 0 : last_start}}, loaded, table.fields);
    if (!read) return std::unexpected(read.error());
  }
  if (read->start_position < 0) return invalid_value("query position");

  TablePage result;
  result.table = table;
  result.field_ids = field_ids;
  result.records.reserve(read->records.size());
  for (auto& r : read->records) result.records.push_back(std::move(r.record));
  result.filter = filter;
  result.sort = sort;
  result.previous_cursor = std::move(read->previous_cursor);
  result.next_cursor = std::move(read->next_cursor);
  result.matching_count = matching;
  result.table_count = static_cast<std::int64_t>(*table_count);
  result.start = result.records.empty() ? 0 : read->start_position;
  return result;
}

Result<TablePage> read_interface_table_block(WorkspaceStore& store, std::string_view workspace_id,
                                             const contract::TableBlockSource& source,
                                             const std::optional<model::FilterGroup>& page_filter,
                                             const std::optional<std::vector<model::SortKey>>& sort_override,
                                             std::int64_t row_offset) {
  auto table = load_workspace_table(store, workspace_id, source.table_id);
  if (!table) return std::unexpected(table.error());
  if (auto ok = validate_table_block_source(source, table->fields); !ok) return std::unexpected(ok.error());
  model::FilterGroup filter;
  std::vector<model::SortKey> sort;
  if (source.source_view_id) {
    auto view = load_table_view(store, source.table_id, source.source_view_id);
    if (!view) return std::unexpected(view.error());
    filter = std::move(view->first.root);
    sort = std::move(view->second.keys);
  } else {
    if (source.filter) filter = source.filter->root;
    if (source.sort) sort = source.sort->keys;
  }
  filter = combined(filter, page_filter);
  if (sort_override) sort = *sort_override;
  std::vector<std::string> field_ids = source.field_ids;
  if (field_ids.empty()) {
    for (const auto& f : table->fields) field_ids.push_back(f.id);
  }
  if (row_offset < 0) return invalid_value("query position");
  return read_table_page_with_counts(store, *table, field_ids, filter, sort, source.page_size,
                                     RecordPage{RecordPage::At{row_offset}});
}

Result<TablePage> read_table_view_page(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                       const std::optional<std::string>& view_id,
                                       const std::optional<model::FilterGroup>& page_filter,
                                       const std::optional<std::vector<model::SortKey>>& sort_override,
                                       const RecordPage& position) {
  auto table = load_workspace_table(store, workspace_id, table_id);
  if (!table) return std::unexpected(table.error());
  auto view = load_table_view(store, table_id, view_id);
  if (!view) return std::unexpected(view.error());
  const model::FilterGroup filter = combined(view->first.root, page_filter);
  const std::vector<model::SortKey> sort = sort_override ? *sort_override : view->second.keys;
  auto layout = load_view_columns(store.connection(), table_id, view_id ? *view_id : default_view_id(table_id));
  if (!layout) return std::unexpected(layout.error());
  const auto columns = resolve_column_layout(table->fields, *layout);
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].visible) shown.push_back(i);
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [&](std::size_t a, std::size_t b) { return columns[a].position < columns[b].position; });
  std::vector<std::string> field_ids;
  for (std::size_t i : shown) field_ids.push_back(table->fields[i].id);
  return read_table_page_with_counts(store, *table, field_ids, filter, sort, kViewPageSize, position);
}

}  // namespace korvell::storage
