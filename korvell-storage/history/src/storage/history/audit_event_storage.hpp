// Audit events of a workspace as the cloud layers and the agent protocol
// client store and read them: a batch recorded all or nothing, one event
// recorded after the cloud-scope authorization, and one audit_events row read
// back strictly. Stored names are JSON strings of the enumeration names
// ("\"Destructive\""); the reading refuses any other text with the JSON
// reader's unknown-variant message ("unknown variant `X`, expected one of
// `A`, `B`").
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"
#include "storage/history/audit_event.hpp"

namespace korvell::storage {

class Statement;
class WorkspaceStore;

std::expected<AuditCapability, std::string> parse_audit_capability(std::string_view name);
std::expected<AuditAction, std::string> parse_audit_action(std::string_view name);
std::expected<AuditDecision, std::string> parse_audit_decision(std::string_view name);

// Refuses to run inside an open transaction; records none of the events
// when one of them fails.
Result<void> record_audit_batch(WorkspaceStore& store, const std::vector<AuditEvent>& events);
// Joins the caller's transaction, if any.
Result<void> record_workspace_audit_event(WorkspaceStore& store, const AuditEvent& event);
// A row of the twelve audit columns in their stored order.
std::expected<AuditEvent, std::string> read_audit_event(const Statement& row);

}  // namespace korvell::storage
