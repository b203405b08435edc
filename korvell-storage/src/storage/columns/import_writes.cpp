#include "storage/columns/import_writes.hpp"

#include <set>

#include "json/value.hpp"
#include "json/write.hpp"
#include "model/identifier.hpp"
#include "storage/commit_metadata.hpp"
#include "storage/commits/sync_operations.hpp"
#include "storage/search/search_cells.hpp"
#include "storage/search/search_scope.hpp"
#include "storage/tables/sql_steps.hpp"
#include "storage/views/journal_operation.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

Result<void> write_cell_rows(Connection& c, const ImportedCells& cells, std::int64_t now_ms) {
  auto stmt = c.prepare("UPDATE local_record_data SET fields = jsonb(?1), updated_at_utc_ms = ?2 WHERE record_id = ?3");
  if (!stmt) return std::unexpected(stmt.error());
  for (const auto& [record_id, fields_json] : cells) {
    stmt->reset();
    if (auto ok = bind_all(*stmt, fields_json, now_ms, record_id); !ok) return ok;
    if (auto ok = stmt->run(); !ok) return ok;
    if (changed_rows(c) != 1) return storage_failed();
  }
  return {};
}

json::Value seed_record(const RecordRow& row, std::int64_t position) {
  json::Object cells;
  for (const auto& [field_id, value] : row.fields) cells.append(field_id, model::cell_value_to_tagged_json(value));
  return json::Value(json::Object{{"record_id", json::Value(row.id)},
                                  {"position", json::Value(position)},
                                  {"cells", json::Value(std::move(cells))}});
}

json::Value seed_payload(std::string_view table_id, json::Array records) {
  return json::Value(json::Object{{"kind", json::Value("seed_upsert_records")},
                                  {"table_id", json::Value(std::string(table_id))},
                                  {"records", json::Value(std::move(records))}});
}

}  // namespace

Result<void> write_imported_cells(WorkspaceStore& store, std::string_view record_ids_json, const ImportedCells& cells,
                                  std::int64_t now_ms) {
  search::SearchScope scope{search::SearchScope::Records{std::string(record_ids_json)}};
  if (auto ok = search::sync_search_cells(store, scope, search::SyncMode::Remove); !ok) return ok;
  Connection& c = store.connection();
  if (!c.exec("INSERT INTO local_search_write_owner (id) VALUES (1)")) return storage_failed();
  auto written = write_cell_rows(c, cells, now_ms);
  auto released = c.exec("DELETE FROM local_search_write_owner");
  if (!written) return written;
  if (!released) return storage_failed();
  std::vector<std::pair<std::string, std::string>> unslotted;
  {
    auto stmt = c.prepare(
        "SELECT DISTINCT d.table_id, k.key FROM json_each(?1) AS j CROSS JOIN local_record_data AS d "
        "ON d.record_id = j.value CROSS JOIN json_each(d.fields) AS k WHERE k.type <> 'null' AND NOT EXISTS "
        "(SELECT 1 FROM local_search_field_slots AS s WHERE s.table_id = d.table_id AND s.field_id = k.key)");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = stmt->bind(1, record_ids_json); !ok) return ok;
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      unslotted.emplace_back(stmt->column_text(0), stmt->column_text(1));
    }
  }
  if (!unslotted.empty()) {
    if (auto ok = search::assign_search_slots(store, unslotted); !ok) return ok;
  }
  return search::sync_search_cells(store, scope, search::SyncMode::Add);
}

Result<void> queue_import_auto_run_events(WorkspaceStore& store, std::string_view table_id, std::string_view job_id,
                                          const std::vector<std::string>& field_ids,
                                          std::string_view record_ids_json, std::int64_t now_ms) {
  if (!model::is_valid_identifier(job_id)) return invalid_value("import job");
  std::set<std::string_view> seen(field_ids.begin(), field_ids.end());
  if (field_ids.size() > kMaxRunAfterImportFields || seen.size() != field_ids.size()) {
    return invalid_value("run after import fields");
  }
  return run_sql(store.connection(),
                 "INSERT OR IGNORE INTO table_auto_run_events ( table_id, field_id, record_id, generation, source, "
                 "created_at_utc_ms ) SELECT ?1, f.value, r.value, 0, ?4, ?5 FROM json_each(?2) f, json_each(?3) r",
                 table_id, json_string_array(field_ids), record_ids_json,
                 std::string(kImportEventSourcePrefix) + std::string(job_id), now_ms);
}

Result<void> queue_import_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                   const std::vector<FieldDef>& new_fields,
                                   const std::vector<std::string>& removed_ids, std::int64_t first_field_position,
                                   const std::vector<RecordRow>& rows, std::int64_t first_record_position) {
  auto binding = journalled_binding(store);
  if (!binding) return std::unexpected(binding.error());
  if (!*binding) return {};
  const std::string& ws = (*binding)->workspace_id;
  std::vector<json::Value> payloads;
  for (const auto& op : chunk_record_operations(ws, commit, table_id, removed_ids)) {
    auto payload = journal_payload_of(op);
    if (!payload) return std::unexpected(payload.error());
    payloads.push_back(std::move(*payload));
  }
  for (std::size_t i = 0; i < new_fields.size(); ++i) {
    auto payload = journal_payload_of(sync_operation_for_commit(
        ws, commit, table_id, new_fields[i], first_field_position + static_cast<std::int64_t>(i)));
    if (!payload) return std::unexpected(payload.error());
    payloads.push_back(std::move(*payload));
  }
  json::Array batch;
  std::size_t batch_bytes = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    json::Value record = seed_record(rows[k], first_record_position + static_cast<std::int64_t>(k));
    std::size_t bytes = json::write(record).size() + 1;
    if (!batch.empty() && batch_bytes + bytes > kSyncPayloadLimitBytes) {
      payloads.push_back(seed_payload(table_id, std::move(batch)));
      batch = json::Array();
      batch_bytes = 0;
    }
    batch.push_back(std::move(record));
    batch_bytes += bytes;
  }
  if (!batch.empty()) payloads.push_back(seed_payload(table_id, std::move(batch)));
  if (commit.scope.job_id) {
    payloads.push_back(json::Value(json::Object{{"kind", json::Value("import_summary")},
                                                {"table_id", json::Value(std::string(table_id))},
                                                {"job_id", json::Value(*commit.scope.job_id)},
                                                {"rows_added", json::Value(commit.summary.rows_added)},
                                                {"rows_deleted", json::Value(commit.summary.rows_deleted)},
                                                {"fields_added", json::Value(commit.summary.fields_added)}}));
  }
  return queue_commit_journal_operations(store, commit, std::string(table_id), std::move(payloads));
}

}  // namespace korvell::storage
