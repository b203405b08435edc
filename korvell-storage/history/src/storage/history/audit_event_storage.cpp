#include "storage/history/audit_event_storage.hpp"

#include <sqlite3.h>

#include <array>
#include <span>

#include "platform/json/read.hpp"
#include "platform/json/refusals.hpp"
#include "platform/json/value.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;

template <typename E>
std::expected<E, std::string> parse_name(std::string_view name, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::unexpected(json::unknown_variant(name, names, {}).message);
}

std::expected<std::string, std::string> json_string(const std::string& text) {
  auto value = json::parse(text);
  if (!value || !value->is_string()) return std::unexpected(std::string("invalid type: expected a string"));
  return value->as_string();
}

std::expected<std::vector<std::string>, std::string> json_string_list(const std::string& text) {
  auto value = json::parse(text);
  if (!value || !value->is_array()) return std::unexpected(std::string("invalid type: expected a sequence"));
  std::vector<std::string> out;
  for (const auto& item : value->as_array()) {
    if (!item.is_string()) return std::unexpected(std::string("invalid type: expected a string"));
    out.push_back(item.as_string());
  }
  return out;
}

// The stored JSON string, then its name.
template <typename E>
std::expected<E, std::string> parse_stored(const std::string& text,
                                           std::expected<E, std::string> (*parse)(std::string_view)) {
  auto name = json_string(text);
  if (!name) return std::unexpected(name.error());
  return parse(*name);
}

}  // namespace

std::expected<AuditCapability, std::string> parse_audit_capability(std::string_view name) {
  return parse_name<AuditCapability>(name, audit_capability_names());
}
std::expected<AuditAction, std::string> parse_audit_action(std::string_view name) {
  return parse_name<AuditAction>(name, audit_action_names());
}
std::expected<AuditDecision, std::string> parse_audit_decision(std::string_view name) {
  return parse_name<AuditDecision>(name, audit_decision_names());
}

Result<void> record_audit_batch(WorkspaceStore& store, const std::vector<AuditEvent>& events) {
  if (store.connection().in_transaction()) return storage_failed();
  return store.write([&]() -> Result<void> {
    for (const auto& event : events) {
      // A batch event belongs to the store's workspace.
      if (event.workspace_id != store.workspace_id()) return fail(ModelError::AuthorizationRevoked{});
      if (auto r = append_audit_event(store.connection(), event); !r) return r;
    }
    return {};
  });
}

Result<void> record_workspace_audit_event(WorkspaceStore& store, const AuditEvent& event) {
  if (event.workspace_id != store.workspace_id()) return fail(ModelError::AuthorizationRevoked{});
  return append_scoped_audit_event(store.connection(), event);
}

std::expected<AuditEvent, std::string> read_audit_event(const Statement& row) {
  // Columns 6 and 9 may be NULL; every other one must hold its type.
  constexpr std::array<int, 12> kTypes = {SQLITE_TEXT, SQLITE_TEXT, SQLITE_TEXT,    SQLITE_TEXT,
                                          SQLITE_TEXT, SQLITE_TEXT, SQLITE_TEXT,    SQLITE_TEXT,
                                          SQLITE_TEXT, SQLITE_TEXT, SQLITE_INTEGER, SQLITE_TEXT};
  for (int i = 0; i < 12; ++i) {
    const int type = row.column_type(i);
    if ((i == 6 || i == 9) && type == SQLITE_NULL) continue;
    if (type != kTypes[static_cast<std::size_t>(i)]) {
      return std::unexpected("invalid column type at index " + std::to_string(i));
    }
  }
  AuditEvent event;
  event.actor_id = row.column_text(0);
  event.workspace_id = row.column_text(1);
  auto capability = parse_stored<AuditCapability>(row.column_text(2), parse_audit_capability);
  if (!capability) return std::unexpected(capability.error());
  event.capability = *capability;
  auto action = parse_stored<AuditAction>(row.column_text(3), parse_audit_action);
  if (!action) return std::unexpected(action.error());
  event.action = *action;
  auto objects = json_string_list(row.column_text(4));
  if (!objects) return std::unexpected(objects.error());
  event.object_ids = std::move(*objects);
  auto egress = json_string_list(row.column_text(5));
  if (!egress) return std::unexpected(egress.error());
  event.egress_fields = std::move(*egress);
  event.approval_id = row.column_optional_text(6);
  auto decision = parse_stored<AuditDecision>(row.column_text(7), parse_audit_decision);
  if (!decision) return std::unexpected(decision.error());
  event.decision = *decision;
  event.request_id = row.column_text(8);
  event.commit_id = row.column_optional_text(9);
  event.created_at_utc_ms = row.column_int64(10);
  event.redacted_metadata = row.column_text(11);
  return event;
}

}  // namespace korvell::storage
