#include "storage/commits/audit_event.hpp"

#include <array>
#include <string_view>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/identifier.hpp"
#include "storage/commits/commit_record.hpp"
#include "storage/sqlite/connection.hpp"
#include "storage/tables/sql_steps.hpp"
#include "unicode/ascii_case.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 12> kCapabilityNames = {
    "Read", "TableTransform", "Write", "ProviderCall", "CredentialUse", "Network",
    "Shell", "Sync", "Export", "Import", "Share", "Destructive"};
constexpr std::array<std::string_view, 2> kActionNames = {"CommitWritten", "ProviderResultApplied"};

// Texts that mark a name or value as a secret, compared in ASCII lower case.
constexpr std::array<std::string_view, 9> kSecretMarkers = {"api_key", "apikey", "secret",  "token", "password",
                                                            "bearer ", "sk-",    "sk_live_", "kvl_live_"};

bool looks_secret(std::string_view text) {
  std::string lower = platform::unicode::ascii_lower(text);
  for (auto marker : kSecretMarkers) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

bool metadata_is_clean(const json::Value& value) {
  if (const auto* s = value.if_string()) return !looks_secret(*s);
  if (const auto* a = value.if_array()) {
    for (const auto& item : *a) {
      if (!metadata_is_clean(item)) return false;
    }
    return true;
  }
  if (const auto* o = value.if_object()) {
    for (const auto& [name, member] : *o) {
      if (looks_secret(name) || !metadata_is_clean(member)) return false;
    }
  }
  return true;
}

std::string json_name(std::string_view name) { return json::quote(name); }

}  // namespace

Result<void> append_scoped_audit_event(Connection& connection, const AuditEvent& event) {
  if (!model::is_valid_identifier(event.actor_id)) return invalid_value("actor");
  if (event.object_ids.size() > kMaxAuditObjects) return invalid_value("audit object");
  for (const auto& id : event.object_ids) {
    if (!model::is_valid_identifier(id)) return invalid_value("audit object");
  }
  if (event.redacted_metadata.size() > kMaxAuditMetadataBytes) return invalid_value("audit metadata");
  auto metadata = json::parse(event.redacted_metadata);
  if (!metadata || !metadata->is_object() || !metadata_is_clean(*metadata)) return invalid_value("audit metadata");
  if (event.created_at_utc_ms <= 0) return invalid_value("utc timestamp millis");
  return run_sql(connection,
                 "INSERT INTO audit_events (actor_id, workspace_id, capability_json, action_json, object_ids_json, "
                 "egress_fields_json, approval_id, decision_json, request_id, commit_id, created_at_utc_ms, "
                 "redacted_metadata_json) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                 event.actor_id, event.workspace_id,
                 json_name(kCapabilityNames[static_cast<std::size_t>(event.capability)]),
                 json_name(kActionNames[static_cast<std::size_t>(event.action)]), json_string_array(event.object_ids),
                 json_string_array(event.egress_fields), event.approval_id, json_name("Approved"), event.request_id,
                 event.commit_id, event.created_at_utc_ms, event.redacted_metadata);
}

}  // namespace korvell::storage
