// Pages of a table shown outside the grid, each with its counts: the table
// blocks of interface pages (rows from a row offset) and a page of a table
// through one of its views with the view's visible columns. Also the
// resolution of a view's column layout against the table's fields. Reads only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/interface/interface_document.hpp"
#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/reads/record_page.hpp"
#include "storage/tables/views/view_columns.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::uint32_t kViewPageSize = 200;
inline constexpr std::uint32_t kDefaultColumnWidth = 160;
inline constexpr std::uint32_t kWideColumnWidth = 220;  // first_name, last_name, company

struct TablePage {
  TableSchema table;
  std::vector<std::string> field_ids;  // asked for, in display order
  std::vector<RecordRow> records;      // in rank order
  model::FilterGroup filter;           // as applied
  std::vector<model::SortKey> sort;    // as applied
  std::optional<std::string> previous_cursor;
  std::optional<std::string> next_cursor;
  std::int64_t matching_count = 0;
  std::int64_t table_count = 0;
  std::int64_t start = 0;  // rank of the first record; 0 for an empty page
};

struct ResolvedColumn {
  std::int64_t position = 0;
  std::uint32_t width = kDefaultColumnWidth;
  bool in_layout = false;
  bool visible = true;
  bool operator==(const ResolvedColumn&) const = default;
};

// One column per field, in field order: the field's first layout entry, or
// its index among the fields, the default width and visible.
std::vector<ResolvedColumn> resolve_column_layout(const std::vector<FieldDef>& fields,
                                                  const std::vector<ViewColumn>& layout);

// An offset past the last page reads the last page; a page that comes back
// empty while records match is read again (from 0 after a Before position,
// else from the last page's start).
// REQUIRES: page_size >= 1.
Result<TablePage> read_table_page_with_counts(WorkspaceStore& store, const TableSchema& table,
                                              const std::vector<std::string>& field_ids,
                                              const model::FilterGroup& filter, const std::vector<model::SortKey>& sort,
                                              std::uint32_t page_size, const RecordPage& position);

Result<TablePage> read_interface_table_block(WorkspaceStore& store, std::string_view workspace_id,
                                             const contract::TableBlockSource& source,
                                             const std::optional<model::FilterGroup>& page_filter,
                                             const std::optional<std::vector<model::SortKey>>& sort_override,
                                             std::int64_t row_offset);

// At most 200 records; without a view id, the table's default view.
Result<TablePage> read_table_view_page(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                       const std::optional<std::string>& view_id,
                                       const std::optional<model::FilterGroup>& page_filter,
                                       const std::optional<std::vector<model::SortKey>>& sort_override,
                                       const RecordPage& position);

}  // namespace korvell::storage
