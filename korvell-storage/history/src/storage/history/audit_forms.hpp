// The audit log beyond its rows: the JSON form of one event, used where an
// event is kept outside the table, and the count of approved import events
// of one request.
//
//   {"actor_id","workspace_id","capability","action","object_ids",
//    "egress_fields","approval_id","decision","request_id","commit_id",
//    "created_at_utc_ms","redacted_metadata_json"}
// in this order; enumerations by name, absent ids as null, the metadata as a
// JSON string. Reading requires every member but the two optional ids,
// refuses a repeated one and skips unknown ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/history/audit_event.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

std::string audit_event_to_json(const AuditEvent& event);
// StorageFailed for a text that is not an event.
Result<AuditEvent> audit_event_from_json(std::string_view text);

// True when the request has exactly `expected` (more than 0) events of
// capability Import, action ImportApplied and decision Approved.
Result<bool> approved_import_events_match(WorkspaceStore& store, std::string_view request_id, std::uint64_t expected);

}  // namespace korvell::storage
