#include "storage/tables/rows/import_writes.hpp"

#include <set>

#include "model/identifier.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/tables/search/search_scope.hpp"
#include "storage/tables/search/search_upkeep.hpp"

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

}  // namespace

Result<void> write_imported_cells(WorkspaceStore& store, std::string_view record_ids_json, const ImportedCells& cells,
                                  std::int64_t now_ms, const search::FilledFields* filled) {
  const search::SearchScope scope{search::SearchScope::Records{std::string(record_ids_json)}};
  return search::write_with_search_upkeep(store, scope, filled,
                                          [&] { return write_cell_rows(store.connection(), cells, now_ms); });
}

Result<void> queue_import_auto_run_events(WorkspaceStore& store, std::string_view table_id, std::string_view job_id,
                                          const std::vector<std::string>& field_ids, std::string_view record_ids_json,
                                          std::int64_t now_ms) {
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
                                   const std::vector<FieldDef>& new_fields, const std::vector<std::string>& removed_ids,
                                   std::int64_t first_field_position, const std::vector<RecordRow>& rows,
                                   std::int64_t first_record_position) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    auto ops = chunk_record_operations(ws, commit, table_id, removed_ids);
    for (auto& op : sync_operations_for_cells(ws, commit, table_id, new_fields, first_field_position, rows,
                                              first_record_position)) {
      ops.push_back(std::move(op));
    }
    return ops;
  });
}

}  // namespace korvell::storage
