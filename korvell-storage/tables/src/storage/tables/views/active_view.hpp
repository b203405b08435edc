// The active view of a table (storage_metadata "active_table_view:{table_id}")
// and the readers of what a view holds: its row, its filter and sort, and its
// column layout. Wherever the active-view record is missing or names a view
// the table no longer has, the default view stands in; a view without layout
// rows of its own shows the default view's layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/tables/views/table_views.hpp"
#include "storage/tables/views/view_columns.hpp"

namespace korvell::storage {

// One statement; no commit and no sync operation: a local choice.
Result<void> set_active_view(WorkspaceStore& store, std::string_view table_id, std::string_view view_id);
// A requested view must be a view of the table (InvalidValue "view"); without
// one, the stored active view when it still exists, else the default view id.
Result<std::string> resolve_active_view_id(Connection& connection, std::string_view table_id,
                                           const std::optional<std::string>& requested_view_id);
// None when the table has neither a valid active view nor a default view.
Result<std::optional<TableViewDef>> load_active_view(WorkspaceStore& store, std::string_view table_id);
Result<std::optional<TableViewDef>> load_default_view(WorkspaceStore& store, std::string_view table_id);
Result<std::optional<TableViewDef>> load_view_by_id(WorkspaceStore& store, std::string_view view_id);
// The filter and sort of a view; no view gives the empty filter and no keys.
// InvalidValue "table view" when the stored texts do not read.
Result<std::pair<model::FilterSpec, model::SortSpec>> decode_table_view(const std::optional<TableViewDef>& view);
// The given view's filter and sort, or the default view's when none is given.
Result<std::pair<model::FilterSpec, model::SortSpec>> load_table_view(WorkspaceStore& store, std::string_view table_id,
                                                                      const std::optional<std::string>& view_id);

Result<std::vector<ViewColumn>> active_view_columns(WorkspaceStore& store, std::string_view table_id);
Result<std::vector<ViewColumn>> load_view_columns(Connection& connection, std::string_view table_id,
                                                  std::string_view view_id);
// Exactly the rows of that view; InvalidValue "column width" for a stored
// width outside 0 to 4294967295.
Result<std::vector<ViewColumn>> read_view_columns(Connection& connection, std::string_view table_id,
                                                  std::string_view view_id);

inline constexpr std::size_t kMaxVisibilityFields = 120;

// Show or hide fields: layout entries in request order. A view keeps at least
// one visible column (InvalidValue "column visibility").
Result<std::vector<TableMutation>> check_column_visibility(const TableSchema& table,
                                                           const std::vector<ViewColumn>& layout,
                                                           const std::vector<std::string>& field_ids, bool visible);

}  // namespace korvell::storage
