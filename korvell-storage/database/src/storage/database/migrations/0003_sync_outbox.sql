R"sql(
CREATE TABLE agent_thread_cache (
  thread_id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  title TEXT NOT NULL,
  last_preview TEXT NOT NULL,
  head_commit_id TEXT,
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE TABLE sync_apply_receipts (
  idempotency_key TEXT NOT NULL PRIMARY KEY,
  cloud_operation_id TEXT NOT NULL,
  local_commit_id TEXT,
  applied_at_utc_ms INTEGER NOT NULL
);
CREATE TABLE sync_outbox (
  id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  payload_json TEXT NOT NULL CONSTRAINT sync_outbox_payload_json_check CHECK (json_valid(payload_json)),
  local_commit_id TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  push_state TEXT NOT NULL CONSTRAINT sync_outbox_push_state_check
    CHECK (push_state IN ('pending', 'inflight', 'acked', 'failed')),
  push_attempts INTEGER NOT NULL DEFAULT 0,
  last_error_redacted TEXT,
  cloud_operation_id TEXT
);
CREATE INDEX sync_outbox_pending_idx ON sync_outbox(workspace_id, push_state, created_at_utc_ms)
  WHERE push_state IN ('pending', 'failed');
CREATE UNIQUE INDEX sync_outbox_idempotency_key_unique ON sync_outbox(idempotency_key);
CREATE TABLE sync_pull_cursors (
  workspace_id TEXT NOT NULL PRIMARY KEY,
  last_cloud_operation_id TEXT NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE TABLE sync_workspace_state (
  workspace_id TEXT NOT NULL PRIMARY KEY,
  data_mode TEXT NOT NULL CONSTRAINT sync_workspace_state_data_mode_check
    CHECK (data_mode IN ('local_only', 'cloud_primary', 'local_cache')),
  cloud_head_operation_id TEXT,
  last_sync_at_utc_ms INTEGER,
  pending_conflicts INTEGER NOT NULL DEFAULT 0
);
)sql"
