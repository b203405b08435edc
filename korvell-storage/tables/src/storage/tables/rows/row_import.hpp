// Appending a batch of rows to a table, with the new fields the rows fill, in
// one change: every check that bad input can fail runs before the
// transaction; inside it the fields, records, cells, search index, dedupe
// keys, auto-run events, commit, audit row and sync operations are written.
// The table's de-duplication rule may leave input rows out and remove
// existing records; the commit written then counts what really happened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/history/audit_event.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxImportRows = 2'000'000;
inline constexpr std::size_t kMaxImportColumns = 256;

struct RowImport {
  std::string table_id;
  std::vector<FieldDef> fields;  // to create, in this order
  std::vector<RecordRow> rows;   // positions are assigned
};

struct ImportOutcome {
  CommitRecord commit;  // as written
  std::vector<std::string> skipped_record_ids;
  std::vector<std::string> removed_record_ids;
};

Result<ImportOutcome> import_rows(WorkspaceStore& store, std::string_view workspace_id, const RowImport& request,
                                  const CommitRecord& commit, const AuditEvent& audit,
                                  const std::vector<std::string>& run_after_field_ids, bool skip_grant_events);

// Every id names an existing Enrichment field (true for an empty list).
bool check_run_after_import_fields(const std::vector<std::string>& field_ids, const std::vector<FieldDef>& fields);
Result<std::int64_t> read_next_record_position(Connection& connection, std::string_view table_id);

}  // namespace korvell::storage
