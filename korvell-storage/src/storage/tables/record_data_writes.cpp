#include "storage/tables/record_data_writes.hpp"

#include "json/value.hpp"
#include "json/write.hpp"
#include "storage/clock.hpp"
#include "storage/tables/sql_steps.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

// The patched cells of the listed records: search entry id and current text.
// CROSS JOIN keeps the patch list the outer loop, so each call costs the
// records it names, not the table.
constexpr std::string_view kPatchedCells =
    "SELECT d.rowid * 1024 + s.slot AS id, CAST(d.fields ->> s.path AS TEXT) AS t "
    "FROM json_each(?1) p CROSS JOIN local_record_data d ON d.record_id = (p.value ->> 0) AND d.table_id = ?2 "
    "CROSS JOIN json_each(p.value ->> 1) c CROSS JOIN local_search_field_slots s "
    "ON s.table_id = ?2 AND s.field_id = c.key "
    "WHERE (d.fields ->> s.path) IS NOT NULL";

// What the index holds for a cell, as the delete trigger of record data reads it.
constexpr std::string_view kIndexedOldText =
    "CASE WHEN EXISTS (SELECT 1 FROM local_search_uncapped u WHERE u.id = c.id) THEN c.t "
    "WHEN EXISTS (SELECT 1 FROM local_search_unskipped k WHERE k.id = c.id) THEN substr(c.t, 1, 2048) "
    "WHEN length(CAST(c.t AS BLOB)) > 512 AND substr(c.t, 1, 1) IN ('{', '[') AND json_valid(c.t) THEN NULL "
    "ELSE substr(c.t, 1, 2048) END";

constexpr std::string_view kIndexedNewText =
    "CASE WHEN length(CAST(c.t AS BLOB)) > 512 AND substr(c.t, 1, 1) IN ('{', '[') AND json_valid(c.t) THEN NULL "
    "ELSE substr(c.t, 1, 2048) END";

std::string remove_old_entries_sql() {
  return "INSERT INTO local_search_cells_fts(local_search_cells_fts, rowid, v) SELECT 'delete', e.id, "
         "e.t || char(31, 31) FROM (SELECT c.id AS id, " +
         std::string(kIndexedOldText) + " AS t FROM (" + std::string(kPatchedCells) + ") c) e WHERE e.t IS NOT NULL";
}

std::string clear_marks_sql(std::string_view table) {
  return "DELETE FROM " + std::string(table) + " WHERE id IN (SELECT c.id FROM (" + std::string(kPatchedCells) +
         ") c)";
}

std::string insert_new_entries_sql() {
  return "INSERT INTO local_search_cells_fts(rowid, v) SELECT e.id, e.t || char(31, 31) FROM (SELECT c.id AS id, " +
         std::string(kIndexedNewText) + " AS t FROM (" + std::string(kPatchedCells) + ") c) e WHERE e.t IS NOT NULL";
}

Result<void> run_with_list(Connection& c, const std::string& sql, std::string_view patch_list,
                           std::string_view table_id) {
  return run_sql(c, sql, patch_list, table_id);
}

}  // namespace

Result<void> ensure_search_slot(Connection& connection, std::string_view table_id, std::string_view field_id) {
  auto existing = query_optional_int(
      connection, "SELECT slot FROM local_search_field_slots WHERE table_id = ?1 AND field_id = ?2", table_id,
      field_id);
  if (!existing) return std::unexpected(existing.error());
  if (*existing) return {};
  auto free_slot = query_optional_int(
      connection,
      "WITH RECURSIVE n(slot) AS (SELECT 0 UNION ALL SELECT slot + 1 FROM n WHERE slot < 1023) "
      "SELECT MIN(slot) FROM n WHERE slot NOT IN (SELECT slot FROM local_search_field_slots WHERE table_id = ?1)",
      table_id);
  if (!free_slot) return std::unexpected(free_slot.error());
  if (!*free_slot) return invalid_value("search slots");
  return run_sql(connection, "INSERT INTO local_search_field_slots (table_id, field_id, slot) VALUES (?1, ?2, ?3)",
                 table_id, field_id, **free_slot);
}

Result<void> patch_record_data(WorkspaceStore& store, std::string_view table_id,
                               const std::set<std::string, std::less<>>& touched_field_ids,
                               std::string_view patch_list, std::int64_t now) {
  Connection& c = store.connection();
  for (const auto& field_id : touched_field_ids) {
    if (auto ok = ensure_search_slot(c, table_id, field_id); !ok) return ok;
  }
  static const std::string remove_old = remove_old_entries_sql();
  static const std::string clear_uncapped = clear_marks_sql("local_search_uncapped");
  static const std::string clear_unskipped = clear_marks_sql("local_search_unskipped");
  static const std::string insert_new = insert_new_entries_sql();
  if (auto ok = run_with_list(c, remove_old, patch_list, table_id); !ok) return ok;
  if (auto ok = run_with_list(c, clear_uncapped, patch_list, table_id); !ok) return ok;
  if (auto ok = run_with_list(c, clear_unskipped, patch_list, table_id); !ok) return ok;
  if (auto ok = run_sql(c, "INSERT OR IGNORE INTO local_search_write_owner (id) VALUES (1)"); !ok) return ok;
  auto updated = run_sql(c,
                         "UPDATE local_record_data SET fields = jsonb_patch(fields, (SELECT p.value ->> 1 FROM "
                         "json_each(?1) p WHERE (p.value ->> 0) = record_id)), updated_at_utc_ms = ?3 "
                         "WHERE record_id IN (SELECT value ->> 0 FROM json_each(?1)) AND table_id = ?2 "
                         "AND json(jsonb_patch(fields, (SELECT p.value ->> 1 FROM json_each(?1) p "
                         "WHERE (p.value ->> 0) = record_id))) IS NOT json(fields)",
                         patch_list, table_id, now);
  auto released = run_sql(c, "DELETE FROM local_search_write_owner WHERE id = 1");
  if (!updated) return updated;
  if (!released) return released;
  return run_with_list(c, insert_new, patch_list, table_id);
}

Result<void> write_cell_values(WorkspaceStore& store, std::string_view table_id, std::string_view record_id,
                               std::string_view field_id, std::string_view value_json, std::int64_t now) {
  std::string patch = "{" + json::quote(field_id) + ":" + std::string(value_json) + "}";
  json::Array pair{json::Value(record_id), json::Value(patch)};
  std::string list = json::write(json::Value(json::Array{json::Value(std::move(pair))}));
  return patch_record_data(store, table_id, {std::string(field_id)}, list, now);
}

Result<void> clear_cell_value(WorkspaceStore& store, std::string_view record_id, std::string_view field_id) {
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  if (field_id.find('"') != std::string_view::npos || field_id.find('\\') != std::string_view::npos) {
    return invalid_value("field id");
  }
  auto table = query_optional_string(store.connection(), "SELECT table_id FROM local_record_data WHERE record_id = ?1",
                                     record_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return {};
  return write_cell_values(store, **table, record_id, field_id, "null", *now);
}

}  // namespace korvell::storage
