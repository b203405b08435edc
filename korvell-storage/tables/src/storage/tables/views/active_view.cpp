#include "storage/tables/views/active_view.hpp"

#include <limits>
#include <set>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/field_rows.hpp"

namespace korvell::storage {

namespace {

Result<std::optional<std::string>> stored_active_view(Connection& c, std::string_view table_id) {
  return query_optional_string(c, "SELECT value FROM storage_metadata WHERE key = ?1", active_view_key(table_id));
}

Result<std::optional<TableViewDef>> first_view(WorkspaceStore& store, std::string_view where, std::string_view arg) {
  auto stmt = store.connection().cached(std::string(kViewRowSelect) + std::string(where));
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, arg); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<TableViewDef>();
  return std::optional<TableViewDef>(view_from_row(**stmt));
}

}  // namespace

Result<void> set_active_view(WorkspaceStore& store, std::string_view table_id, std::string_view view_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (is_blank(view_id)) return fail(ModelError::EmptyValue{"view"});
  auto view = load_view_row(store.connection(), table_id, view_id);
  if (!view) return std::unexpected(view.error());
  return set_active_view_in_tx(store.connection(), table_id, view_id);
}

Result<std::string> resolve_active_view_id(Connection& connection, std::string_view table_id,
                                           const std::optional<std::string>& requested_view_id) {
  if (requested_view_id) {
    auto view = load_view_row(connection, table_id, *requested_view_id);
    if (!view) return std::unexpected(view.error());
    return view->id;
  }
  auto stored = stored_active_view(connection, table_id);
  if (!stored) return std::unexpected(stored.error());
  if (*stored) {
    // A record naming a view that is gone counts as absent.
    if (auto view = load_view_row(connection, table_id, **stored)) return view->id;
  }
  return default_view_id(table_id);
}

Result<std::optional<TableViewDef>> load_default_view(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  return first_view(store, "WHERE table_id = ?1 AND is_default = 1", table_id);
}

Result<std::optional<TableViewDef>> load_view_by_id(WorkspaceStore& store, std::string_view view_id) {
  if (is_blank(view_id)) return fail(ModelError::EmptyValue{"view"});
  return first_view(store, "WHERE id = ?1", view_id);
}

Result<std::optional<TableViewDef>> load_active_view(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto stored = stored_active_view(store.connection(), table_id);
  if (!stored) return std::unexpected(stored.error());
  if (*stored) {
    if (auto view = load_view_row(store.connection(), table_id, **stored)) {
      return std::optional<TableViewDef>(std::move(*view));
    }
  }
  return load_default_view(store, table_id);
}

Result<std::pair<model::FilterSpec, model::SortSpec>> decode_table_view(const std::optional<TableViewDef>& view) {
  if (!view) return std::pair<model::FilterSpec, model::SortSpec>();
  auto filter = contract::filter_spec_from_json(view->filter_json);
  if (!filter) return invalid_value("table view");
  auto sort = contract::sort_spec_from_json(view->sort_json);
  if (!sort) return invalid_value("table view");
  return std::pair(std::move(*filter), std::move(*sort));
}

Result<std::pair<model::FilterSpec, model::SortSpec>> load_table_view(WorkspaceStore& store, std::string_view table_id,
                                                                      const std::optional<std::string>& view_id) {
  if (view_id) {
    auto view = load_view_by_id(store, *view_id);
    if (!view) return std::unexpected(view.error());
    if (!*view || (*view)->table_id != table_id) return invalid_value("view");
    return decode_table_view(*view);
  }
  auto view = load_default_view(store, table_id);
  if (!view) return std::unexpected(view.error());
  return decode_table_view(*view);
}

Result<std::vector<ViewColumn>> read_view_columns(Connection& connection, std::string_view table_id,
                                                  std::string_view view_id) {
  auto stmt = connection.cached(
      "SELECT table_id, field_id, width_px, visible, position FROM local_view_columns "
      "WHERE table_id = ?1 AND view_id = ?2 ORDER BY position, field_id");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, table_id, view_id); !ok) return std::unexpected(ok.error());
  std::vector<ViewColumn> columns;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    std::int64_t width = (*stmt)->column_int64(2);
    if (width < 0 || width > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
      return invalid_value("column width");
    }
    columns.push_back(ViewColumn{(*stmt)->column_text(0), (*stmt)->column_text(1), (*stmt)->column_int64(4),
                                 static_cast<std::uint32_t>(width), (*stmt)->column_int64(3) != 0});
  }
  return columns;
}

Result<std::vector<ViewColumn>> load_view_columns(Connection& connection, std::string_view table_id,
                                                  std::string_view view_id) {
  auto own = read_view_columns(connection, table_id, view_id);
  if (!own || !own->empty()) return own;
  std::string default_id = default_view_id(table_id);
  if (view_id == default_id) return own;
  return read_view_columns(connection, table_id, default_id);
}

Result<std::vector<ViewColumn>> active_view_columns(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto view = resolve_active_view_id(store.connection(), table_id, std::nullopt);
  if (!view) return std::unexpected(view.error());
  return load_view_columns(store.connection(), table_id, *view);
}

Result<std::vector<TableMutation>> check_column_visibility(const TableSchema& table,
                                                           const std::vector<ViewColumn>& layout,
                                                           const std::vector<std::string>& field_ids, bool visible) {
  if (field_ids.empty() || field_ids.size() > kMaxVisibilityFields) return invalid_value("fields");
  std::set<std::string_view> requested;
  for (const auto& id : field_ids) {
    if (!requested.insert(id).second) return invalid_value("field");
  }
  auto entry_for = [&](std::string_view field_id) -> const ViewColumn* {
    for (const auto& column : layout) {
      if (column.field_id == field_id) return &column;
    }
    return nullptr;
  };
  if (!visible) {
    std::size_t still_visible = 0;
    for (const auto& field : table.fields) {
      const ViewColumn* entry = entry_for(field.id);
      if (entry != nullptr && !entry->visible) continue;
      if (requested.contains(field.id)) continue;
      ++still_visible;
    }
    if (still_visible == 0) return invalid_value("column visibility");
  }
  std::vector<TableMutation> changes;
  for (const auto& id : field_ids) {
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
      if (table.fields[i].id == id) {
        index = i;
        break;
      }
    }
    if (!index) return invalid_value("field");
    ViewColumn column{table.id, id, static_cast<std::int64_t>(*index), kUnlistedColumnWidthPx, visible};
    if (const ViewColumn* entry = entry_for(id)) {
      column.position = entry->position;
      column.width_px = entry->width_px;
    }
    changes.push_back(TableMutation{TableMutation::ColumnLayout{std::move(column)}});
  }
  return changes;
}

}  // namespace korvell::storage
