// The reads and deletions of stored agent chats that upkeep and forgetting
// need: purging trashed threads with their audit record, whether a thread
// still has an unfinished turn, reading an event's content in either stored
// form, and the provider session ids of a workspace's threads.
//
// Event content (agent_events.content_json) is the event's JSON as TEXT, or,
// once compressed, a BLOB holding one zstd frame whose bytes are exactly the
// UTF-8 text (at most 65,536 bytes either way).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storage_result.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::size_t kMaxEventContentBytes = 65536;
inline constexpr std::size_t kMaxPurgeAuditObjects = 64;
inline constexpr std::size_t kMaxProviderSessionIds = 10000;

// The audit record of a chat purge (capability Destructive, action
// AgentChatPurged, decision Approved).
struct ChatPurgeAudit {
  std::string actor_id;
  std::string workspace_id;
  std::string request_id;  // "agent_chat_purge_" and the milliseconds
  std::int64_t created_at_utc_ms = 0;
};

ChatPurgeAudit chat_purge_audit_event(std::string_view actor_id, std::string_view workspace_id, std::int64_t now_ms);

// Inside the caller's transaction: records the purge (the first 64 ids and
// {"purged": n}) and deletes each thread with its permission records,
// events and trash entry. The first failure is returned; the caller rolls back.
Result<void> purge_trashed_threads(Connection& connection, const std::vector<std::string>& thread_ids,
                                   const ChatPurgeAudit& audit);
// A tool call still pending or running, a permission request without a
// decision, or a latest status of turn_started.
Result<bool> has_open_turn(Connection& connection, std::string_view thread_id);
Result<std::string> read_event_content(Connection& connection, std::string_view event_id,
                                       std::string_view thread_id);
// Ordered by thread id, at most 10,000.
Result<std::vector<std::string>> agent_provider_session_ids(WorkspaceStore& store);

}  // namespace korvell::storage
