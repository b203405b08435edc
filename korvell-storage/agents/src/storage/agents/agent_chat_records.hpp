// The stored agent chats as upkeep and forgetting use them: purging trashed
// threads under one audit event, the events that show a thread's turn is
// still unfinished, an event's content in either stored form, and the
// provider session ids of the workspace's threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/agents/agent_event_rows.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/history/audit_event.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::size_t kMaxPurgeAuditObjects = 64;
inline constexpr std::size_t kMaxProviderSessionIds = 10000;

// The prepared audit event of a chat purge.
using ChatPurgeAudit = AuditEvent;

// Capability Destructive, action AgentChatPurged, decision Approved, request
// id "agent_chat_purge_" and the milliseconds, metadata "{}".
AuditEvent chat_purge_audit_event(std::string_view actor_id, std::string_view workspace_id, std::int64_t now_ms);

// Inside the caller's transaction: records a copy of `prepared` whose object
// ids are the first 64 thread ids and whose metadata is {"purged":n} (the
// actor and workspace ids checked first), then deletes each thread with its
// permission records, events and trash entry. The first failure is
// returned; the caller rolls back.
Result<void> purge_trashed_threads(Connection& connection, const std::vector<std::string>& thread_ids,
                                   const AuditEvent& prepared);

// The latest event of every tool call still pending or running (stored as
// text), of every permission request without a decision, and the latest
// status event when it started a turn; ascending seq. An event that does not
// decode fails the whole read.
Result<std::vector<AgentEventRow>> open_turn_events(Connection& connection, std::string_view thread_id);
// Whether open_turn_events finds anything.
Result<bool> has_open_turn(Connection& connection, std::string_view thread_id);

// StorageFailed when the event is missing or its content does not decode.
Result<std::string> read_event_content(Connection& connection, std::string_view event_id, std::string_view thread_id);
// Ordered by thread id, at most 10,000; every thread of the database.
Result<std::vector<std::string>> agent_provider_session_ids(WorkspaceStore& store);

}  // namespace korvell::storage
