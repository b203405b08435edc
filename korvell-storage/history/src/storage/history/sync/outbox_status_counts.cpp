#include "storage/history/sync/outbox_status_counts.hpp"

#include "storage/database/workspace_store.hpp"

namespace korvell::storage {
namespace {

constexpr const char* kOutboxStatusSql = R"sql(
WITH quarantined_commits AS (
  SELECT local_commit_id FROM sync_outbox
  WHERE push_state = 'failed' AND substr(coalesce(last_error_redacted, ''), 1, 12) = 'quarantined:'
    AND local_commit_id IS NOT NULL
), operations AS (
  SELECT push_state, octet_length(payload_json) AS bytes, created_at_utc_ms,
         push_state IN ('pending', 'failed')
           AND ((push_state = 'failed' AND substr(coalesce(last_error_redacted, ''), 1, 12) = 'quarantined:')
                OR (local_commit_id IS NOT NULL AND local_commit_id IN (SELECT local_commit_id FROM quarantined_commits)))
           AS held
  FROM sync_outbox
)
SELECT coalesce(sum(push_state = 'pending' AND NOT held), 0),
       coalesce(sum(push_state = 'inflight'), 0),
       coalesce(sum(push_state = 'acked'), 0),
       coalesce(sum(push_state = 'failed' AND NOT held), 0),
       coalesce(sum(held), 0),
       coalesce(sum(CASE WHEN push_state = 'pending' AND NOT held THEN bytes END), 0),
       coalesce(sum(CASE WHEN push_state = 'inflight' THEN bytes END), 0),
       coalesce(sum(CASE WHEN push_state = 'failed' AND NOT held THEN bytes END), 0),
       min(CASE WHEN push_state <> 'acked' AND NOT held THEN created_at_utc_ms END)
FROM operations
)sql";

}  // namespace

Result<OutboxStatusCounts> outbox_status_counts(WorkspaceStore& store) {
  auto stmt = store.connection().prepare(kOutboxStatusSql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  OutboxStatusCounts counts;
  std::uint64_t* targets[] = {&counts.pending,     &counts.inflight,      &counts.acked,          &counts.failed,
                              &counts.quarantined, &counts.pending_bytes, &counts.inflight_bytes, &counts.failed_bytes};
  for (int i = 0; i < 8; ++i) {
    std::int64_t value = stmt->column_int64(i);
    if (value < 0) return storage_failed();
    *targets[i] = static_cast<std::uint64_t>(value);
  }
  if (!stmt->is_null(8)) counts.oldest_unacked_created_at_utc_ms = stmt->column_int64(8);
  return counts;
}

}  // namespace korvell::storage
