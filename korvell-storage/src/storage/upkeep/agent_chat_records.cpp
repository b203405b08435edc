#include "storage/upkeep/agent_chat_records.hpp"

#include <sqlite3.h>

#include "compression/zstd_codec.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/identifier.hpp"
#include "storage/workspace_store.hpp"
#include "unicode/utf8.hpp"
#include "storage/tables/sql_steps.hpp"

namespace korvell::storage {

namespace {

constexpr std::string_view kOpenTurnQuery = R"sql(
WITH tool AS (
  SELECT content_json, typeof(content_json) AS t,
         ROW_NUMBER() OVER (PARTITION BY COALESCE(provider_event_id, id) ORDER BY seq DESC) AS rn
  FROM agent_events WHERE thread_id = ?1 AND kind = 'tool'),
perm AS (
  SELECT content_json,
         ROW_NUMBER() OVER (PARTITION BY json_extract(content_json, '$.event_id') ORDER BY seq DESC) AS rn
  FROM agent_events
  WHERE thread_id = ?1 AND kind = 'permission' AND typeof(content_json) = 'text' AND json_valid(content_json)),
st AS (
  SELECT content_json FROM agent_events WHERE thread_id = ?1 AND kind = 'status' ORDER BY seq DESC LIMIT 1)
SELECT EXISTS(SELECT 1 FROM tool WHERE rn = 1 AND
         CASE WHEN t = 'text' AND json_valid(content_json)
              THEN json_extract(content_json, '$.status') IN ('pending', 'running', 'in_progress') ELSE 0 END)
    OR EXISTS(SELECT 1 FROM perm WHERE rn = 1 AND json_type(content_json, '$.decision') IS NULL)
    OR EXISTS(SELECT 1 FROM st WHERE
         CASE WHEN typeof(content_json) = 'text' AND json_valid(content_json)
              THEN json_extract(content_json, '$.state') = 'turn_started' ELSE 0 END)
)sql";

Result<void> run_with_id(Connection& connection, std::string_view sql, std::string_view id) {
  auto stmt = connection.cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, id)) return storage_failed();
  return (*stmt)->run();
}

}  // namespace

ChatPurgeAudit chat_purge_audit_event(std::string_view actor_id, std::string_view workspace_id, std::int64_t now_ms) {
  return ChatPurgeAudit{std::string(actor_id), std::string(workspace_id),
                        "agent_chat_purge_" + std::to_string(now_ms), now_ms};
}

Result<void> purge_trashed_threads(Connection& connection, const std::vector<std::string>& thread_ids,
                                   const ChatPurgeAudit& audit) {
  if (!model::is_valid_identifier(audit.actor_id)) return invalid_value("actor");
  if (!model::is_valid_identifier(audit.workspace_id)) return invalid_value("workspace");
  platform::json::Array objects;
  for (std::size_t i = 0; i < thread_ids.size() && i < kMaxPurgeAuditObjects; ++i) {
    if (thread_ids[i].empty() || thread_ids[i].size() > 256) return invalid_value("audit object");
    objects.push_back(thread_ids[i]);
  }
  platform::json::Object metadata;
  metadata.set("purged", static_cast<std::uint64_t>(thread_ids.size()));
  auto insert = connection.prepare(
      "INSERT INTO audit_events (actor_id, workspace_id, capability_json, action_json, object_ids_json, "
      "egress_fields_json, approval_id, decision_json, request_id, commit_id, created_at_utc_ms, "
      "redacted_metadata_json) VALUES (?1, ?2, '\"Destructive\"', '\"AgentChatPurged\"', ?3, '[]', NULL, "
      "'\"Approved\"', ?4, NULL, ?5, ?6)");
  if (!insert) return std::unexpected(insert.error());
  const std::string objects_json = platform::json::write(platform::json::Value(std::move(objects)));
  const std::string metadata_json = platform::json::write(platform::json::Value(std::move(metadata)));
  if (!insert->bind(1, std::string_view(audit.actor_id)) || !insert->bind(2, std::string_view(audit.workspace_id)) ||
      !insert->bind(3, std::string_view(objects_json)) || !insert->bind(4, std::string_view(audit.request_id)) ||
      !insert->bind(5, audit.created_at_utc_ms) || !insert->bind(6, std::string_view(metadata_json))) {
    return storage_failed();
  }
  if (auto r = insert->run(); !r) return r;
  for (const auto& id : thread_ids) {
    for (std::string_view sql : {"DELETE FROM agent_permission_records WHERE thread_id = ?1",
                                 "DELETE FROM agent_events WHERE thread_id = ?1",
                                 "DELETE FROM agent_thread_trash WHERE thread_id = ?1",
                                 "DELETE FROM agent_threads WHERE id = ?1"}) {
      if (auto r = run_with_id(connection, sql, id); !r) return r;
    }
  }
  return {};
}

Result<bool> has_open_turn(Connection& connection, std::string_view thread_id) {
  auto stmt = connection.cached(kOpenTurnQuery);
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, thread_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return (*stmt)->column_int64(0) != 0;
}

Result<std::string> read_event_content(Connection& connection, std::string_view event_id,
                                       std::string_view thread_id) {
  auto stmt = connection.cached("SELECT content_json FROM agent_events WHERE id = ?1 AND thread_id = ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, event_id) || !(*stmt)->bind(2, thread_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  const int type = (*stmt)->column_type(0);
  if (type == SQLITE_TEXT) return (*stmt)->column_text(0);
  if (type != SQLITE_BLOB) return storage_failed();
  auto blob = (*stmt)->column_blob(0);
  auto plain = platform::compression::zstd_decompress(blob, kMaxEventContentBytes);
  if (!plain) return storage_failed();
  std::string text(plain->begin(), plain->end());
  if (!platform::unicode::is_valid_utf8(text)) return storage_failed();
  return text;
}

Result<std::vector<std::string>> agent_provider_session_ids(WorkspaceStore& store) {
  auto stmt = store.connection().prepare(
      "SELECT provider_session_id FROM agent_threads WHERE provider_session_id IS NOT NULL ORDER BY id LIMIT 10000");
  if (!stmt) return std::unexpected(stmt.error());
  return first_column_texts(*stmt);
}

}  // namespace korvell::storage
