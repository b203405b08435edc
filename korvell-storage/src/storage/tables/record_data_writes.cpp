#include "storage/tables/record_data_writes.hpp"

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "storage/clock.hpp"
#include "storage/tables/sql_steps.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

// The patched cells of a JSON list of [record id, patch] pairs: search entry
// id and current text. CROSS JOIN keeps the list the outer loop, so a call
// costs the records it names, not the table. (?2 is unused and NULL.)
constexpr std::string_view kPatchedCellsOfList =
    "SELECT d.rowid * 1024 + s.slot AS id, CAST(d.fields ->> s.path AS TEXT) AS t "
    "FROM json_each(?1) p CROSS JOIN local_record_data d ON d.record_id = (p.value ->> 0) AND d.table_id = ?3 "
    "CROSS JOIN json_each(p.value ->> 1) c CROSS JOIN local_search_field_slots s "
    "ON s.table_id = ?3 AND s.field_id = c.key WHERE (d.fields ->> s.path) IS NOT NULL AND ?2 IS NULL";

// What the index holds for a cell, as the delete trigger of record data reads it.
constexpr std::string_view kIndexedOldText =
    "CASE WHEN EXISTS (SELECT 1 FROM local_search_uncapped u WHERE u.id = c.id) THEN c.t "
    "WHEN EXISTS (SELECT 1 FROM local_search_unskipped k WHERE k.id = c.id) THEN substr(c.t, 1, 2048) "
    "WHEN length(CAST(c.t AS BLOB)) > 512 AND substr(c.t, 1, 1) IN ('{', '[') AND json_valid(c.t) THEN NULL "
    "ELSE substr(c.t, 1, 2048) END";

constexpr std::string_view kIndexedNewText =
    "CASE WHEN length(CAST(c.t AS BLOB)) > 512 AND substr(c.t, 1, 1) IN ('{', '[') AND json_valid(c.t) THEN NULL "
    "ELSE substr(c.t, 1, 2048) END";

std::string remove_old_entries_sql(std::string_view cells) {
  return "INSERT INTO local_search_cells_fts(local_search_cells_fts, rowid, v) SELECT 'delete', e.id, "
         "e.t || char(31, 31) FROM (SELECT c.id AS id, " +
         std::string(kIndexedOldText) + " AS t FROM (" + std::string(cells) + ") c) e WHERE e.t IS NOT NULL";
}

std::string clear_marks_sql(std::string_view table, std::string_view cells) {
  // The marks are rare: an empty mark table skips the look-up.
  return "DELETE FROM " + std::string(table) + " WHERE EXISTS (SELECT 1 FROM " + std::string(table) +
         ") AND id IN (SELECT c.id FROM (" + std::string(cells) + ") c)";
}

std::string insert_new_entries_sql(std::string_view cells) {
  return "INSERT INTO local_search_cells_fts(rowid, v) SELECT e.id, e.t || char(31, 31) FROM (SELECT c.id AS id, " +
         std::string(kIndexedNewText) + " AS t FROM (" + std::string(cells) + ") c) e WHERE e.t IS NOT NULL";
}

std::string patch_list_json(const std::vector<RecordPatch>& patches) {
  json::Array list;
  list.reserve(patches.size());
  for (const auto& p : patches) list.push_back(json::Value(json::Array{json::Value(p.record_id), json::Value(p.patch)}));
  return json::write(json::Value(std::move(list)));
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
                               const std::vector<RecordPatch>& patches, std::int64_t now) {
  Connection& c = store.connection();
  for (const auto& field_id : touched_field_ids) {
    if (auto ok = ensure_search_slot(c, table_id, field_id); !ok) return ok;
  }
  // The search entries of the old values go, and those of the new values
  // come, with one statement each for the whole list; the records are
  // updated one by one in between.
  static const std::string remove_old = remove_old_entries_sql(kPatchedCellsOfList);
  static const std::string clear_uncapped = clear_marks_sql("local_search_uncapped", kPatchedCellsOfList);
  static const std::string clear_unskipped = clear_marks_sql("local_search_unskipped", kPatchedCellsOfList);
  static const std::string insert_new = insert_new_entries_sql(kPatchedCellsOfList);
  std::string list = patch_list_json(patches);
  std::optional<std::string> no_record;
  if (auto ok = run_sql(c, remove_old, list, no_record, table_id); !ok) return ok;
  if (auto ok = run_sql(c, clear_uncapped, list, no_record, table_id); !ok) return ok;
  if (auto ok = run_sql(c, clear_unskipped, list, no_record, table_id); !ok) return ok;

  auto update_stmt = c.prepare(
      "UPDATE local_record_data SET fields = n.fields, updated_at_utc_ms = ?4 FROM (SELECT jsonb_patch(fields, ?2) "
      "AS fields FROM local_record_data WHERE record_id = ?1 AND table_id = ?3) n "
      "WHERE record_id = ?1 AND table_id = ?3 AND n.fields IS NOT local_record_data.fields");
  if (!update_stmt) return std::unexpected(update_stmt.error());
  if (auto ok = run_sql(c, "INSERT OR IGNORE INTO local_search_write_owner (id) VALUES (1)"); !ok) return ok;
  auto written = [&]() -> Result<void> {
    for (const auto& p : patches) {
      update_stmt->reset();
      if (auto ok = bind_all(*update_stmt, p.record_id, p.patch, table_id, now); !ok) return ok;
      if (auto ok = update_stmt->run(); !ok) return ok;
    }
    return {};
  }();
  auto released = run_sql(c, "DELETE FROM local_search_write_owner WHERE id = 1");
  if (!written) return written;
  if (!released) return released;
  return run_sql(c, insert_new, list, no_record, table_id);
}

Result<void> patch_record_data(WorkspaceStore& store, std::string_view table_id,
                               const std::set<std::string, std::less<>>& touched_field_ids,
                               std::string_view patch_list, std::int64_t now) {
  auto list = json::parse(patch_list);
  if (!list || !list->is_array()) return invalid_value("record fields");
  std::vector<RecordPatch> patches;
  for (const auto& pair : list->as_array()) {
    const auto* items = pair.if_array();
    if (items == nullptr || items->size() != 2 || !(*items)[0].is_string() || !(*items)[1].is_string()) {
      return invalid_value("record fields");
    }
    patches.push_back(RecordPatch{(*items)[0].as_string(), (*items)[1].as_string()});
  }
  return patch_record_data(store, table_id, touched_field_ids, patches, now);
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
