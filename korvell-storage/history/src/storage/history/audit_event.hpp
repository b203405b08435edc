// The audit log: one row of audit_events per audited action. The
// capability, action and decision are stored as JSON strings of their names
// ("\"Write\"", "\"CommitWritten\"", "\"Approved\""), the object ids and
// egress fields as compact JSON arrays of strings, and the metadata as the
// text of one JSON object of at most 4096 bytes that holds no secret marker.
// Ids (actor, objects, egress fields, approval, request, commit) are 1 to
// 128 ASCII letters, digits or "_". Rows are only appended; nothing here
// begins or ends a transaction, so an event lands in its caller's one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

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

enum class AuditAction : std::uint8_t {
  ImportPreviewed,
  ImportApplied,
  ExportPreviewed,
  ExportCompleted,
  ProviderRunPlanned,
  ProviderRunApproved,
  ProviderCalled,
  ProviderResultApplied,
  CredentialCreated,
  CredentialRotated,
  CredentialRenamed,
  CredentialDefaultSet,
  CredentialDeleted,
  SyncPushed,
  SyncPulled,
  SyncReconciled,
  SyncConflictDetected,
  CloudSeedRequested,
  CloudSeedCompleted,
  CloudDowngraded,
  ShareGranted,
  RoleChanged,
  AgentToolApproved,
  AgentToolDenied,
  AgentToolExecuted,
  CommitWritten,
  AutoRunChanged,
  UnsentEditsDiscarded,
  AgentChatPurged,
};

enum class AuditDecision : std::uint8_t { Approved, Denied, AutoApproved, Failed };

// The stored names, indexed by the enumerations' values.
std::span<const std::string_view> audit_capability_names();
std::span<const std::string_view> audit_action_names();
std::span<const std::string_view> audit_decision_names();
std::string_view audit_capability_name(AuditCapability capability);
std::string_view audit_action_name(AuditAction action);
std::string_view audit_decision_name(AuditDecision decision);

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
  bool operator==(const AuditEvent&) const = default;
};

inline constexpr std::size_t kMaxAuditObjects = 64;
inline constexpr std::size_t kMaxAuditMetadataBytes = 4096;

// True when the ASCII-lowered text contains a marker of the audit log's own
// fixed list ("api_key", "apikey", "secret", "token", "password", "bearer ",
// "sk-").
bool has_audit_secret_marker(std::string_view text);
// A member name or a string anywhere in the value with a marker.
bool audit_metadata_has_secret(const platform::json::Value& value);

// The event's own members: EmptyValue "actor" / "workspace" / "request",
// InvalidValue "request" / "audit reference" / "audit object" /
// "audit egress field" / "audit metadata" / "utc timestamp millis".
Result<void> validate_audit_event(const AuditEvent& event);
// The actor id rule, then, in a workspace bound to a native cloud scope, the
// event's workspace and the data mode row ("local_cache") must match the
// scope (else AuthorizationRevoked); without a scope the workspace id rule.
// Then validate_audit_event. Writes nothing.
Result<void> authorize_audited_action(Connection& connection, const AuditEvent& event);
// Inserts the row; checks nothing itself.
Result<void> record_audit_event(Connection& connection, const AuditEvent& event);
// authorize_audited_action, then record_audit_event.
Result<void> append_scoped_audit_event(Connection& connection, const AuditEvent& event);
// The actor and workspace id rules, validate_audit_event and the insert,
// without looking at the workspace's cloud binding.
Result<void> append_audit_event(Connection& connection, const AuditEvent& event);

}  // namespace korvell::storage
