// The writes of a row import inside its transaction, after the new fields and
// the (still empty) records exist: the cell data with the search index kept in
// step, the auto-run events of chosen enrichment fields, and the sync
// operations of the whole import.
//
// Payloads built here (besides "delete_records" and "upsert_field"):
//   seed_upsert_records {"kind","table_id","records":[{"record_id","position",
//                        "cells":{field id: tagged cell value}}...]}
//                        split so each payload stays under the sync size limit
//   import_summary      {"kind","table_id","job_id","rows_added","rows_deleted","fields_added"}
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/history/commit_record.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/search/search_upkeep.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxRunAfterImportFields = 60;
inline constexpr std::string_view kImportEventSourcePrefix = "import:";

// (record id, JSON object text of its cells) per imported record.
using ImportedCells = std::vector<std::pair<std::string, std::string>>;

// REQUIRES: the caller's write transaction; every record has its data row.
// `filled`, when given: the (table id, field id) of every field that some
// entry gives a value, in the order the entries first give one.
Result<void> write_imported_cells(WorkspaceStore& store, std::string_view record_ids_json, const ImportedCells& cells,
                                  std::int64_t now_ms, const search::FilledFields* filled = nullptr);
Result<void> queue_import_auto_run_events(WorkspaceStore& store, std::string_view table_id, std::string_view job_id,
                                          const std::vector<std::string>& field_ids, std::string_view record_ids_json,
                                          std::int64_t now_ms);
Result<void> queue_import_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                   const std::vector<FieldDef>& new_fields, const std::vector<std::string>& removed_ids,
                                   std::int64_t first_field_position, const std::vector<RecordRow>& rows,
                                   std::int64_t first_record_position);

}  // namespace korvell::storage
