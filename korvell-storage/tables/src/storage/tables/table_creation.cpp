#include "storage/tables/table_creation.hpp"

#include <fmt/format.h>

#include "model/identifier.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"

namespace korvell::storage {

Result<void> check_table_name(std::string_view name) { return check_short_label(name, "table name"); }

Result<FieldDef> make_field_def(std::string id, std::string key, std::string label, model::FieldType type) {
  if (!model::is_valid_identifier(id)) return invalid_value("field");
  for (char c : key) {
    if (!model::is_identifier_byte(c)) return invalid_value("field key");
  }
  if (auto ok = check_short_label(label, "field label"); !ok) return std::unexpected(ok.error());
  return FieldDef{std::move(id), std::move(key), std::move(label), std::move(type)};
}

Result<NewTablePlan> plan_new_table(WorkspaceStore& store, const std::optional<std::string>& name) {
  auto tables = list_workspace_tables(store, store.workspace_id());
  if (!tables) return std::unexpected(tables.error());
  NewTablePlan plan;
  plan.name = (name && !is_blank(*name)) ? *name : fmt::format("Table {}", tables->size() + 1);
  if (auto ok = check_table_name(plan.name); !ok) return std::unexpected(ok.error());
  auto id = new_prefixed_id("table");
  if (!id) return std::unexpected(id.error());
  if (auto ok = require_identifier(*id, "table"); !ok) return std::unexpected(ok.error());
  plan.id = std::move(*id);
  auto field_id = new_prefixed_id("field");
  if (!field_id) return std::unexpected(field_id.error());
  auto field = make_field_def(std::move(*field_id), "name", "Name", model::FieldType::Text{});
  if (!field) return std::unexpected(field.error());
  plan.fields.push_back(std::move(*field));
  return plan;
}

Result<void> insert_table_stats(Connection& connection, std::string_view table_id, std::int64_t utc_ms) {
  auto stmt = connection.cached(
      "INSERT INTO local_table_stats (table_id, record_count, next_position, updated_at_utc_ms) "
      "VALUES (?1, 0, 0, ?2) ON CONFLICT(table_id) DO NOTHING");
  if (!stmt || !(*stmt)->bind(1, table_id) || !(*stmt)->bind(2, utc_ms)) return storage_failed();
  return (*stmt)->run();
}

Result<void> ensure_default_view(Connection& connection, std::string_view table_id, std::int64_t utc_ms) {
  auto stmt = connection.cached(
      "INSERT INTO local_table_views (id, table_id, name, is_default, filter_json, sort_json, created_at_utc_ms, "
      "updated_at_utc_ms) SELECT ?1, ?2, 'Default', 1, ?3, ?4, ?5, ?5 "
      "WHERE NOT EXISTS (SELECT 1 FROM local_table_views WHERE table_id = ?2 AND is_default = 1)");
  std::string view_id = default_view_id(table_id);
  if (!stmt || !(*stmt)->bind(1, std::string_view(view_id)) || !(*stmt)->bind(2, table_id) ||
      !(*stmt)->bind(3, kEmptyViewFilterJson) || !(*stmt)->bind(4, kEmptyViewSortJson) || !(*stmt)->bind(5, utc_ms)) {
    return storage_failed();
  }
  return (*stmt)->run();
}

Result<void> create_table(WorkspaceStore& store, std::string_view workspace_id, const NewTablePlan& plan,
                          const CommitRecord& commit) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (auto ok = require_identifier(plan.id, "table"); !ok) return ok;
  if (auto ok = check_table_name(plan.name); !ok) return ok;
  for (const auto& field : plan.fields) {
    if (auto ok = check_short_label(field.label, "field label"); !ok) return ok;
    if (auto ok = validate_field_def(field); !ok) return ok;
  }
  auto owner = table_workspace_id(store, plan.id);
  if (!owner) return std::unexpected(owner.error());
  if (*owner && **owner != workspace_id) return invalid_value("table");
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    Connection& c = change.connection();
    {
      auto stmt = c.cached(
          "INSERT INTO local_tables (id, workspace_id, name, created_at_utc_ms, updated_at_utc_ms) "
          "VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(id) DO UPDATE SET workspace_id = excluded.workspace_id, "
          "name = excluded.name, updated_at_utc_ms = excluded.updated_at_utc_ms");
      if (!stmt || !(*stmt)->bind(1, std::string_view(plan.id)) || !(*stmt)->bind(2, workspace_id) ||
          !(*stmt)->bind(3, std::string_view(plan.name)) || !(*stmt)->bind(4, *now)) {
        return storage_failed();
      }
      if (auto r = (*stmt)->run(); !r) return r;
    }
    // The default view comes first: the field rows add their columns to it.
    if (auto ok = insert_table_stats(c, plan.id, *now); !ok) return ok;
    if (auto ok = ensure_default_view(c, plan.id, *now); !ok) return ok;
    for (std::size_t i = 0; i < plan.fields.size(); ++i) {
      if (auto ok = insert_field(store, plan.id, plan.fields[i], static_cast<std::int64_t>(i), *now); !ok) return ok;
    }
    change.queue_sync([&] { return queue_table_creation_sync_ops(store, commit, plan.id, plan.name, plan.fields); });
    return {};
  });
}

Result<std::vector<TableSummary>> list_workspace_tables(WorkspaceStore& store, std::string_view workspace_id) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  auto stmt = store.connection().cached(
      "SELECT id, name, ROW_NUMBER() OVER (ORDER BY created_at_utc_ms, rowid) - 1, updated_at_utc_ms, "
      "EXISTS (SELECT 1 FROM storage_metadata WHERE key = ?2 || id) FROM local_tables WHERE workspace_id = ?1 "
      "ORDER BY created_at_utc_ms, rowid");
  if (!stmt || !(*stmt)->bind(1, workspace_id) || !(*stmt)->bind(2, kTableForkMetadataPrefix)) {
    return storage_failed();
  }
  std::vector<TableSummary> tables;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    tables.push_back(TableSummary{(*stmt)->column_text(0), (*stmt)->column_text(1), (*stmt)->column_int64(2),
                                  (*stmt)->column_int64(3), (*stmt)->column_int64(4) != 0});
  }
  return tables;
}

}  // namespace korvell::storage
