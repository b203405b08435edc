#include "storage/history/audit_forms.hpp"

#include "platform/json/read.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/write.hpp"
#include "storage/history/audit_event_storage.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;

json::Value strings(const std::vector<std::string>& items) {
  json::Array out;
  for (const auto& s : items) out.push_back(s);
  return out;
}

json::Value optional_text(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

template <typename T>
auto named(std::expected<T, std::string> (*parse)(std::string_view)) {
  return [parse](const json::Value& v, const json::ReadContext& c) -> std::expected<T, json::Error> {
    auto name = json::read_string(v, c);
    if (!name) return std::unexpected(name.error());
    auto value = parse(*name);
    if (!value) return std::unexpected(json::Error{value.error(), {}});
    return *value;
  };
}

}  // namespace

std::string audit_event_to_json(const AuditEvent& e) {
  json::Object o{{"actor_id", e.actor_id},
                 {"workspace_id", e.workspace_id},
                 {"capability", std::string(audit_capability_name(e.capability))},
                 {"action", std::string(audit_action_name(e.action))},
                 {"object_ids", strings(e.object_ids)},
                 {"egress_fields", strings(e.egress_fields)},
                 {"approval_id", optional_text(e.approval_id)},
                 {"decision", std::string(audit_decision_name(e.decision))},
                 {"request_id", e.request_id},
                 {"commit_id", optional_text(e.commit_id)},
                 {"created_at_utc_ms", json::Value(e.created_at_utc_ms)},
                 {"redacted_metadata_json", e.redacted_metadata}};
  return json::write(json::Value(std::move(o)));
}

Result<AuditEvent> audit_event_from_json(std::string_view text) {
  auto value = json::parse(text, {.duplicates = json::DuplicateMembers::KeepAll});
  if (!value) return storage_failed();
  AuditEvent e;
  auto done = json::StructReader(*value, "struct AuditEvent")
                  .required("actor_id", e.actor_id)
                  .required("workspace_id", e.workspace_id)
                  .required("capability", e.capability, named(parse_audit_capability))
                  .required("action", e.action, named(parse_audit_action))
                  .required("object_ids", e.object_ids)
                  .required("egress_fields", e.egress_fields)
                  .optional("approval_id", e.approval_id)
                  .required("decision", e.decision, named(parse_audit_decision))
                  .required("request_id", e.request_id)
                  .optional("commit_id", e.commit_id)
                  .required("created_at_utc_ms", e.created_at_utc_ms)
                  .required("redacted_metadata_json", e.redacted_metadata)
                  .read();
  if (!done) return storage_failed();
  return e;
}

Result<bool> approved_import_events_match(WorkspaceStore& store, std::string_view request_id, std::uint64_t expected) {
  auto count = query_int(store.connection(),
                         "SELECT COUNT(*) FROM audit_events WHERE workspace_id = ?1 AND request_id = ?2 AND "
                         "capability_json = ?3 AND action_json = ?4 AND decision_json = ?5",
                         store.workspace_id(), request_id, json::quote("Import"), json::quote("ImportApplied"),
                         json::quote("Approved"));
  if (!count) return std::unexpected(count.error());
  return expected > 0 && static_cast<std::uint64_t>(*count) == expected;
}

}  // namespace korvell::storage
