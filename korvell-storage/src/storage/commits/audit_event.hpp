// Audit events written beside a commit by bulk table commands. Stored in
// audit_events with the capability, action and decision as JSON strings of
// their names ("Write", "CommitWritten", "Approved"), the object ids and
// egress fields as JSON arrays and the metadata as a JSON object text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/storage_result.hpp"

namespace korvell::storage {

class Connection;

enum class AuditCapability : std::uint8_t {
  Read,
  TableTransform,
  Write,
  ProviderCall,
  CredentialUse,
  Network,
  Shell,
  Sync,
  Export,
  Import,
  Share,
  Destructive,
};
enum class AuditAction : std::uint8_t { CommitWritten, ProviderResultApplied };
enum class AuditDecision : std::uint8_t { Approved };

struct AuditEvent {
  std::string actor_id;
  std::string workspace_id;
  AuditCapability capability = AuditCapability::Write;
  AuditAction action = AuditAction::CommitWritten;
  std::vector<std::string> object_ids;
  std::vector<std::string> egress_fields;
  std::optional<std::string> approval_id;
  AuditDecision decision = AuditDecision::Approved;
  std::string request_id;
  std::optional<std::string> commit_id;
  std::int64_t created_at_utc_ms = 0;
  std::string redacted_metadata;  // a JSON object
};

inline constexpr std::size_t kMaxAuditObjects = 64;
inline constexpr std::size_t kMaxAuditMetadataBytes = 4096;

// Checks the event (actor, object ids, metadata free of secrets, time) and
// inserts it, inside the caller's transaction.
Result<void> append_scoped_audit_event(Connection& connection, const AuditEvent& event);

}  // namespace korvell::storage
