#include "storage/tables/fields/field_edit_guard.hpp"

#include "model/model_error.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/views/active_view.hpp"

namespace korvell::storage {

Result<std::optional<std::string>> kit_name_for_field(WorkspaceStore& store, std::string_view field_id) {
  return query_optional_string(store.connection(),
                               "SELECT k.name FROM kit_instances i JOIN kits k ON k.id = i.kit_id "
                               "WHERE i.id IN (SELECT instance_id FROM kit_instance_fields WHERE field_id = ?1) "
                               "OR (json_valid(i.mapping_json) AND EXISTS (SELECT 1 FROM json_tree(i.mapping_json) t "
                               "WHERE t.type = 'text' AND t.atom = ?1)) "
                               "ORDER BY i.created_at_utc_ms, i.id LIMIT 1",
                               field_id);
}

Result<void> refuse_kit_field(WorkspaceStore& store, std::string_view field_id) {
  auto kit = kit_name_for_field(store, field_id);
  if (!kit) return std::unexpected(kit.error());
  if (*kit) return fail(ModelError::Kit{std::string(model::kKitOwnsColumnReason), **kit});
  return {};
}

Result<TableSchema> load_table_for_field_edit(WorkspaceStore& store, std::string_view table_id,
                                              std::string_view field_id) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  if (auto ok = require_identifier(field_id, "field"); !ok) return std::unexpected(ok.error());
  if (auto ok = refuse_kit_field(store, field_id); !ok) return std::unexpected(ok.error());
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  return std::move(**table);
}

Result<FieldPositions> field_positions(WorkspaceStore& store, std::string_view table_id, std::string_view field_id) {
  Connection& c = store.connection();
  auto view = resolve_active_view_id(c, table_id, std::nullopt);
  if (!view) return std::unexpected(view.error());
  auto stmt = c.cached(
      "SELECT local_fields.position, COALESCE(local_view_columns.position, local_fields.position) FROM local_fields "
      "LEFT JOIN local_view_columns ON local_view_columns.table_id = local_fields.table_id "
      "AND local_view_columns.view_id = ?3 AND local_view_columns.field_id = local_fields.id "
      "WHERE local_fields.table_id = ?1 AND local_fields.id = ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, table_id, field_id, *view); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return invalid_value("field");
  return FieldPositions{(*stmt)->column_int64(0), (*stmt)->column_int64(1)};
}

}  // namespace korvell::storage
