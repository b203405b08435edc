R"sql(
CREATE TABLE run_job_queue (
  run_id TEXT PRIMARY KEY CHECK (length(run_id) BETWEEN 1 AND 128),
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  table_id TEXT NOT NULL,
  field_id TEXT NOT NULL,
  request_fingerprint TEXT NOT NULL,
  snapshot_fingerprint TEXT NOT NULL,
  run_mode TEXT NOT NULL CHECK (run_mode IN ('first', 'range', 'all')),
  first_count INTEGER,
  range_start INTEGER,
  range_end INTEGER,
  force INTEGER NOT NULL,
  total_items INTEGER NOT NULL CHECK (total_items >= 0),
  status TEXT NOT NULL CHECK (status IN ('planned', 'running', 'stopping', 'stopped', 'succeeded', 'failed', 'needs_review')),
  stop_reason TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  finished_at_utc_ms INTEGER,
  FOREIGN KEY (table_id, field_id) REFERENCES local_fields(table_id, id) ON DELETE CASCADE
);
CREATE UNIQUE INDEX run_job_queue_one_active_field_idx ON run_job_queue(workspace_id, table_id, field_id)
  WHERE status IN ('running', 'stopping');
CREATE TABLE run_job_queue_items (
  run_id TEXT NOT NULL REFERENCES run_job_queue(run_id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
  record_id TEXT NOT NULL,
  input_fingerprint TEXT NOT NULL,
  attempt_generation INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL CHECK (status IN ('queued', 'dispatched', 'succeeded', 'replayed', 'failed', 'stopped', 'needs_review', 'skipped')),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (run_id, record_id),
  UNIQUE (run_id, ordinal)
);
CREATE INDEX run_job_queue_items_claim_idx ON run_job_queue_items(run_id, status, ordinal);
CREATE TRIGGER run_job_queue_tenant_guard_insert BEFORE INSERT ON run_job_queue
WHEN NOT EXISTS (SELECT 1 FROM local_tables t WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id)
BEGIN SELECT RAISE(ABORT, 'run table tenant mismatch'); END;
)sql"
