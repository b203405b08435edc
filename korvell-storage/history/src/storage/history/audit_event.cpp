#include "storage/history/audit_event.hpp"

#include <array>

#include "model/identifier.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/history/sync/cloud_binding.hpp"
#include "storage/history/sync/sync_state.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 12> kCapabilityNames = {
    "Read",  "TableTransform", "Write",  "ProviderCall", "CredentialUse", "Network",
    "Shell", "Sync",           "Export", "Import",       "Share",         "Destructive"};
constexpr std::array<std::string_view, 29> kActionNames = {
    "ImportPreviewed",     "ImportApplied",        "ExportPreviewed",       "ExportCompleted",    "ProviderRunPlanned",
    "ProviderRunApproved", "ProviderCalled",       "ProviderResultApplied", "CredentialCreated",  "CredentialRotated",
    "CredentialRenamed",   "CredentialDefaultSet", "CredentialDeleted",     "SyncPushed",         "SyncPulled",
    "SyncReconciled",      "SyncConflictDetected", "CloudSeedRequested",    "CloudSeedCompleted", "CloudDowngraded",
    "ShareGranted",        "RoleChanged",          "AgentToolApproved",     "AgentToolDenied",    "AgentToolExecuted",
    "CommitWritten",       "AutoRunChanged",       "UnsentEditsDiscarded",  "AgentChatPurged"};
constexpr std::array<std::string_view, 4> kDecisionNames = {"Approved", "Denied", "AutoApproved", "Failed"};

// The audit log's own list; other parts of the system keep broader ones.
constexpr std::array<std::string_view, 7> kSecretMarkers = {"api_key",  "apikey",  "secret", "token",
                                                            "password", "bearer ", "sk-"};

bool valid_optional_id(const std::optional<std::string>& id) { return !id || model::is_valid_identifier(*id); }

bool valid_id_list(const std::vector<std::string>& ids) {
  if (ids.size() > kMaxAuditObjects) return false;
  for (const auto& id : ids) {
    if (!model::is_valid_identifier(id)) return false;
  }
  return true;
}

bool valid_metadata(std::string_view text) {
  if (text.size() > kMaxAuditMetadataBytes) return false;
  auto value = json::parse(text);
  return value && value->is_object() && !audit_metadata_has_secret(*value);
}

// The one data mode row must belong to the scope's workspace and say the
// device holds a cache of the cloud copy.
Result<bool> data_mode_matches(Connection& connection, const NativeCloudScope& scope) {
  auto stmt = connection.cached("SELECT workspace_id, data_mode FROM sync_workspace_state LIMIT 1");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return false;
  return (*stmt)->column_text(0) == scope.workspace_id &&
         (*stmt)->column_text(1) == data_mode_text(DataMode::LocalCache);
}

}  // namespace

std::span<const std::string_view> audit_capability_names() { return kCapabilityNames; }
std::span<const std::string_view> audit_action_names() { return kActionNames; }
std::span<const std::string_view> audit_decision_names() { return kDecisionNames; }
std::string_view audit_capability_name(AuditCapability capability) {
  return kCapabilityNames[static_cast<std::size_t>(capability)];
}
std::string_view audit_action_name(AuditAction action) { return kActionNames[static_cast<std::size_t>(action)]; }
std::string_view audit_decision_name(AuditDecision decision) {
  return kDecisionNames[static_cast<std::size_t>(decision)];
}

bool has_audit_secret_marker(std::string_view text) {
  const std::string lower = platform::unicode::ascii_lower(text);
  for (auto marker : kSecretMarkers) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

bool audit_metadata_has_secret(const json::Value& value) {
  if (const auto* s = value.if_string()) return has_audit_secret_marker(*s);
  if (const auto* a = value.if_array()) {
    for (const auto& item : *a) {
      if (audit_metadata_has_secret(item)) return true;
    }
    return false;
  }
  if (const auto* o = value.if_object()) {
    for (const auto& [name, member] : *o) {
      if (has_audit_secret_marker(name) || audit_metadata_has_secret(member)) return true;
    }
  }
  return false;
}

Result<void> validate_audit_event(const AuditEvent& event) {
  if (is_blank(event.actor_id)) return fail(ModelError::EmptyValue{"actor"});
  if (is_blank(event.workspace_id)) return fail(ModelError::EmptyValue{"workspace"});
  if (is_blank(event.request_id)) return fail(ModelError::EmptyValue{"request"});
  if (!model::is_valid_identifier(event.request_id)) return invalid_value("request");
  if (!valid_optional_id(event.approval_id) || !valid_optional_id(event.commit_id)) {
    return invalid_value("audit reference");
  }
  if (!valid_id_list(event.object_ids)) return invalid_value("audit object");
  if (!valid_id_list(event.egress_fields)) return invalid_value("audit egress field");
  if (!valid_metadata(event.redacted_metadata)) return invalid_value("audit metadata");
  if (event.created_at_utc_ms <= 0) return invalid_value("utc timestamp millis");
  return {};
}

Result<void> authorize_audited_action(Connection& connection, const AuditEvent& event) {
  if (!model::is_valid_identifier(event.actor_id)) return invalid_value("actor");
  auto scope = recorded_native_cloud_scope(connection);
  if (!scope) return std::unexpected(scope.error());
  if (!*scope) {
    if (!model::is_valid_identifier(event.workspace_id)) return invalid_value("workspace");
    return validate_audit_event(event);
  }
  auto matches = data_mode_matches(connection, **scope);
  if (!matches) return std::unexpected(matches.error());
  if (event.workspace_id != (*scope)->workspace_id || !*matches) return fail(ModelError::AuthorizationRevoked{});
  return validate_audit_event(event);
}

Result<void> record_audit_event(Connection& connection, const AuditEvent& event) {
  return run_sql(connection,
                 "INSERT INTO audit_events (actor_id, workspace_id, capability_json, action_json, object_ids_json, "
                 "egress_fields_json, approval_id, decision_json, request_id, commit_id, created_at_utc_ms, "
                 "redacted_metadata_json) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                 event.actor_id, event.workspace_id, json::quote(audit_capability_name(event.capability)),
                 json::quote(audit_action_name(event.action)), json_string_array(event.object_ids),
                 json_string_array(event.egress_fields), event.approval_id,
                 json::quote(audit_decision_name(event.decision)), event.request_id, event.commit_id,
                 event.created_at_utc_ms, event.redacted_metadata);
}

Result<void> append_scoped_audit_event(Connection& connection, const AuditEvent& event) {
  if (auto ok = authorize_audited_action(connection, event); !ok) return ok;
  return record_audit_event(connection, event);
}

Result<void> append_audit_event(Connection& connection, const AuditEvent& event) {
  if (!model::is_valid_identifier(event.actor_id)) return invalid_value("actor");
  if (!model::is_valid_identifier(event.workspace_id)) return invalid_value("workspace");
  if (auto ok = validate_audit_event(event); !ok) return ok;
  return record_audit_event(connection, event);
}

}  // namespace korvell::storage
