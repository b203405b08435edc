// The storage core of deleting rows of one table, for the "Delete rows"
// command (which adds the audit event built here) and for agent tools with a
// commit of their own. The records, the commit, the "delete_records"
// operations (at most 100 ids each) and the audit row appear together or not
// at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/history/audit_event.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::storage {

class WorkspaceStore;

// The audit event lists the table and at most this many record ids.
inline constexpr std::size_t kAuditedRecordIds = 63;

// The audit event of a deletion from the window: Destructive,
// AgentToolExecuted, Approved, the table and the first 63 record ids, request
// id "ui_delete_rows_{now}" and metadata
// {"source":"ui","op":"delete_rows","table_id":..,"count":n}.
AuditEvent delete_rows_audit_event(std::string_view workspace_id, std::string_view table_id,
                                   const std::vector<std::string>& record_ids, std::string_view commit_id,
                                   std::int64_t now_ms);
Result<std::uint64_t> delete_rows_in_commit(WorkspaceStore& store, std::string_view workspace_id,
                                            std::string_view table_id, const std::vector<std::string>& record_ids,
                                            const CommitRecord& commit, const std::optional<AuditEvent>& audit);
// InvalidValue "records" for an empty list, "record" for a bad or repeated id.
Result<void> validate_record_ids(const std::vector<std::string>& record_ids);
Result<void> queue_row_delete_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                       const std::vector<std::string>& record_ids);

}  // namespace korvell::storage
