#include "storage/agents/agent_chat_records.hpp"

#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

// The latest event of each state (tool call, permission request, turn),
// kept when that state is still open.
constexpr std::string_view kOpenTurnEvents = R"sql(
WITH ranked AS (
  SELECT id, thread_id, seq, kind, role, content_json, provider_event_id, created_at_utc_ms,
         ROW_NUMBER() OVER (PARTITION BY COALESCE(provider_event_id, id) ORDER BY seq DESC) AS state_rank
  FROM agent_events WHERE thread_id = ?1 AND kind = 'tool'
  UNION ALL
  SELECT id, thread_id, seq, kind, role, content_json, provider_event_id, created_at_utc_ms,
         ROW_NUMBER() OVER (PARTITION BY json_extract(content_json, '$.event_id') ORDER BY seq DESC)
  FROM agent_events WHERE thread_id = ?1 AND kind = 'permission'
  UNION ALL
  SELECT id, thread_id, seq, kind, role, content_json, provider_event_id, created_at_utc_ms,
         ROW_NUMBER() OVER (PARTITION BY kind ORDER BY seq DESC)
  FROM agent_events WHERE thread_id = ?1 AND kind = 'status')
SELECT id, thread_id, seq, kind, role, content_json, provider_event_id, created_at_utc_ms
FROM ranked
WHERE state_rank = 1
  AND ((kind = 'tool'
        AND CASE WHEN typeof(content_json) = 'text' THEN json_extract(content_json, '$.status') END
            IN ('pending', 'running', 'in_progress'))
       OR (kind = 'permission' AND json_extract(content_json, '$.decision') IS NULL)
       OR (kind = 'status' AND json_extract(content_json, '$.state') = 'turn_started'))
ORDER BY seq
)sql";

Result<void> run_with_id(Connection& connection, std::string_view sql, std::string_view id) {
  auto stmt = connection.cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, id)) return storage_failed();
  return (*stmt)->run();
}

}  // namespace

AuditEvent chat_purge_audit_event(std::string_view actor_id, std::string_view workspace_id, std::int64_t now_ms) {
  AuditEvent event;
  event.actor_id = std::string(actor_id);
  event.workspace_id = std::string(workspace_id);
  event.capability = AuditCapability::Destructive;
  event.action = AuditAction::AgentChatPurged;
  event.decision = AuditDecision::Approved;
  event.request_id = "agent_chat_purge_" + std::to_string(now_ms);
  event.created_at_utc_ms = now_ms;
  event.redacted_metadata = "{}";
  return event;
}

Result<void> purge_trashed_threads(Connection& connection, const std::vector<std::string>& thread_ids,
                                   const AuditEvent& prepared) {
  AuditEvent event = prepared;
  event.object_ids.assign(thread_ids.begin(), thread_ids.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                       thread_ids.size(), kMaxPurgeAuditObjects)));
  platform::json::Object metadata;
  metadata.set("purged", static_cast<std::uint64_t>(thread_ids.size()));
  event.redacted_metadata = platform::json::write(platform::json::Value(std::move(metadata)));
  if (auto recorded = append_audit_event(connection, event); !recorded) return recorded;
  for (const auto& id : thread_ids) {
    for (std::string_view sql :
         {"DELETE FROM agent_permission_records WHERE thread_id = ?1", "DELETE FROM agent_events WHERE thread_id = ?1",
          "DELETE FROM agent_thread_trash WHERE thread_id = ?1", "DELETE FROM agent_threads WHERE id = ?1"}) {
      if (auto r = run_with_id(connection, sql, id); !r) return r;
    }
  }
  return {};
}

Result<std::vector<AgentEventRow>> open_turn_events(Connection& connection, std::string_view thread_id) {
  auto stmt = connection.cached(kOpenTurnEvents);
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, thread_id)) return storage_failed();
  std::vector<AgentEventRow> events;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto event = decode_agent_event_row(**stmt);
    if (!event) return std::unexpected(event.error());
    events.push_back(std::move(*event));
  }
  return events;
}

Result<bool> has_open_turn(Connection& connection, std::string_view thread_id) {
  auto events = open_turn_events(connection, thread_id);
  if (!events) return std::unexpected(events.error());
  return !events->empty();
}

Result<std::string> read_event_content(Connection& connection, std::string_view event_id, std::string_view thread_id) {
  auto stmt = connection.cached("SELECT content_json FROM agent_events WHERE id = ?1 AND thread_id = ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, event_id) || !(*stmt)->bind(2, thread_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  auto content = decode_event_content_column(**stmt, 0);
  if (!content) return storage_failed();
  return std::move(*content);
}

Result<std::vector<std::string>> agent_provider_session_ids(WorkspaceStore& store) {
  auto stmt = store.connection().prepare(
      "SELECT provider_session_id FROM agent_threads WHERE provider_session_id IS NOT NULL ORDER BY id LIMIT ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, static_cast<std::int64_t>(kMaxProviderSessionIds))) return storage_failed();
  return first_column_texts(*stmt);
}

}  // namespace korvell::storage
