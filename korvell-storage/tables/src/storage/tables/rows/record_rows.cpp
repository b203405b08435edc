#include "storage/tables/rows/record_rows.hpp"

#include <algorithm>
#include <map>

#include "model/identifier.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/rows/record_data_writes.hpp"

namespace korvell::storage {

namespace json = platform::json;

const std::string& CellChange::field_id() const {
  return std::visit([](const auto& c) -> const std::string& { return c.field_id; }, change);
}

Result<CellChange> cell_change_for(std::string field_id, const model::CellValue& value) {
  auto text = cell_value_text(value);
  if (!text) return std::unexpected(text.error());
  if (*text) return CellChange{CellChange::Set{std::move(field_id), std::move(**text)}};
  return CellChange{CellChange::Clear{std::move(field_id)}};
}

Result<void> record_ref(std::string_view table_id, std::string_view record_id) {
  if (!model::is_valid_identifier(table_id)) return invalid_value("table");
  if (!model::is_valid_identifier(record_id)) return invalid_value("record");
  return {};
}

Result<void> check_record_values(const RecordRow& record, const std::vector<FieldDef>& fields) {
  if (!model::is_valid_identifier(record.id)) return invalid_value("record");
  if (!model::is_valid_identifier(record.table_id)) return invalid_value("table");
  for (const auto& [field_id, value] : record.fields) {
    const FieldDef* field = find_table_field(fields, field_id);
    if (field == nullptr) return invalid_value("field");
    if (!model::check_cell_json_type(value, field->type)) return invalid_value("cell value");
  }
  return {};
}

Result<void> ensure_record_row(WorkspaceStore& store, std::string_view record_id, std::string_view table_id,
                               std::int64_t position, std::int64_t now, bool skip_auto_run) {
  if (position < 0) return invalid_value("record position");
  Connection& c = store.connection();
  std::optional<bool> existing_matches;
  {
    auto stmt = c.cached("SELECT table_id, position FROM local_records WHERE id = ?1");
    if (!stmt || !(*stmt)->bind(1, record_id)) return storage_failed();
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (*row) existing_matches = (*stmt)->column_text(0) == table_id && (*stmt)->column_int64(1) == position;
  }
  if (existing_matches) {
    if (!*existing_matches) return invalid_value("record position");
    return run_sql(c, "UPDATE local_records SET updated_at_utc_ms = ?2 WHERE id = ?1", record_id, now);
  }
  auto next = query_optional_int(c, "SELECT next_position FROM local_table_stats WHERE table_id = ?1", table_id);
  if (!next) return std::unexpected(next.error());
  if (!*next) return storage_failed();
  if (**next != position) return invalid_value("record position");
  if (auto ok = run_sql(c,
                        "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                        "VALUES (?1, ?2, ?3, ?4, ?4)",
                        record_id, table_id, position, now);
      !ok) {
    return ok;
  }
  if (auto ok = run_sql(c,
                        "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                        "VALUES (?1, ?2, jsonb('{}'), ?3)",
                        record_id, table_id, now);
      !ok) {
    return ok;
  }
  if (auto ok = run_sql(c,
                        "UPDATE local_table_stats SET record_count = record_count + 1, "
                        "next_position = next_position + 1, updated_at_utc_ms = ?2 WHERE table_id = ?1",
                        table_id, now);
      !ok) {
    return ok;
  }
  if (changed_rows(c) != 1) return storage_failed();
  if (skip_auto_run) return {};
  return queue_record_auto_run_events(store, table_id, record_id, now);
}

Result<void> apply_cell_patches(WorkspaceStore& store, const FieldIdSet& field_set, std::string_view table_id,
                                const std::vector<RecordCellPatch>& patches, std::int64_t now) {
  std::set<std::string_view> seen_records;
  std::vector<RecordPatch> list;
  list.reserve(patches.size());
  // Members in first-written order, a later change of a field replacing the
  // earlier one in its place; the values are written as given once checked.
  std::vector<std::pair<std::string_view, std::string_view>> members;
  std::vector<std::string> named_fields;
  std::set<std::string_view> named;
  for (const auto& patch : patches) {
    if (!seen_records.insert(patch.record_id).second) return invalid_value("record");
    if (patch.cells.empty()) continue;
    members.clear();
    bool has_object_value = false;
    for (const auto& change : patch.cells) {
      std::string_view value = "null";
      if (const auto* set = std::get_if<CellChange::Set>(&change.change)) {
        auto parsed = json::parse(set->value_json);
        if (!parsed) return invalid_value("cell value");
        has_object_value = has_object_value || parsed->is_object();
        value = set->value_json;
      }
      if (field_set.table_id != table_id) return invalid_value("field table");
      const std::string& field_id = change.field_id();
      if (!field_set.field_ids.contains(field_id)) return invalid_value("field");
      if (auto path = field_json_path(field_id); !path) return std::unexpected(path.error());
      auto existing = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == field_id; });
      if (existing != members.end()) {
        existing->second = value;
      } else {
        members.emplace_back(field_id, value);
        if (named.insert(field_id).second) named_fields.push_back(field_id);
      }
    }
    std::string text = "{";
    for (const auto& [field_id, value] : members) {
      if (text.size() > 1) text += ',';
      json::write_string(text, field_id);
      text += ':';
      text += value;
    }
    text += '}';
    list.push_back(RecordPatch{patch.record_id, std::move(text), has_object_value});
  }
  if (list.empty()) return {};
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const auto& p : list) ids.push_back(p.record_id);
  auto missing = query_int(store.connection(),
                           "SELECT COUNT(*) FROM json_each(?1) p WHERE NOT EXISTS (SELECT 1 FROM local_record_data d "
                           "WHERE d.record_id = p.value AND d.table_id = ?2)",
                           json_string_array(ids), table_id);
  if (!missing) return std::unexpected(missing.error());
  if (*missing > 0) return storage_failed();
  return patch_record_data(store, table_id, list, named_fields, now);
}

}  // namespace korvell::storage
