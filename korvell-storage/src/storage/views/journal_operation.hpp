// Sync operations whose payload is built here as a JSON object (views and
// interfaces), written to the outbox with the envelope below, and read back
// from the outbox when a pending layout update is merged.
//
// payload_json of an outbox row, members in this order:
//   {"id", "idempotency_key", "workspace_id", "table_id": text|null, "actor_id",
//    "parent_commit_id": text|null, ["commit_id"], "created_at_utc_ms",
//    "payload": {"kind": "<kind>", ...members of the kind}}
// "commit_id" is left out when the operation belongs to no commit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "storage/commits/commit_record.hpp"
#include "storage/commits/sync_operations.hpp"
#include "storage/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct JournalOperation {
  std::string id;
  std::string idempotency_key;
  std::string workspace_id;
  std::optional<std::string> table_id;
  std::string actor_id;
  std::optional<std::string> parent_commit_id;
  std::optional<std::string> commit_id;
  std::int64_t created_at_utc_ms = 0;
  platform::json::Value payload;  // an object with "kind" first
};

// The payload object of an operation built by the commit journal's builders.
Result<platform::json::Value> journal_payload_of(const SyncOperation& operation);

std::string journal_operation_json(const JournalOperation& operation);
// StorageFailed when the text is not an operation of this form.
Result<JournalOperation> decode_journal_operation(std::string_view text);
// The "kind" member of the payload, empty when absent.
std::string_view journal_payload_kind(const JournalOperation& operation);


// The operation's workspace against the native cloud scope, when there is
// one (AuthorizationRevoked), and its id rules (InvalidValue "workspace").
Result<void> check_journal_operation_scope(WorkspaceStore& store, const JournalOperation& operation);

// Checks the binding still matches the sync state, then inserts one pending
// outbox row.
Result<void> enqueue_journal_operation(WorkspaceStore& store, const JournalOperation& operation,
                                       std::string_view local_commit_id, const SyncBinding& binding);

// The one operation of a commit: id and idempotency key "{commit id}_op0", the
// commit's actor and time, the newest outbox operation as parent and the
// commit's id. Nothing is queued unless the workspace journals its changes.
Result<void> queue_commit_journal_operation(WorkspaceStore& store, const CommitRecord& commit,
                                            std::optional<std::string> table_id, platform::json::Value payload);
// Several operations of one commit: the n-th is "{commit id}_op{n}", each
// naming the one before it as parent.
Result<void> queue_commit_journal_operations(WorkspaceStore& store, const CommitRecord& commit,
                                             std::optional<std::string> table_id,
                                             std::vector<platform::json::Value> payloads);

}  // namespace korvell::storage
