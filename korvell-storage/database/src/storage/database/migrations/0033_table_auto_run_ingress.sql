R"sql(
DROP TABLE table_auto_run;
CREATE TABLE table_auto_run_grants (
  table_id TEXT PRIMARY KEY REFERENCES local_tables(id) ON DELETE CASCADE,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  grant_id TEXT NOT NULL,
  generation INTEGER NOT NULL CHECK (generation >= 1),
  view_id TEXT NOT NULL,
  field_ids_json TEXT NOT NULL CHECK (json_valid(field_ids_json) AND json_type(field_ids_json) = 'array'),
  max_rows_per_batch INTEGER NOT NULL,
  max_credits_per_batch INTEGER NOT NULL,
  max_rows_per_day INTEGER NOT NULL,
  max_credits_per_day INTEGER NOT NULL,
  expires_at_utc_ms INTEGER NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('active', 'disabled', 'expired', 'backlog_exceeded',
                                       'configuration_changed', 'paused_until_reset', 'refused')),
  refusal_reason TEXT,
  view_filter_hash TEXT NOT NULL,
  field_config_hashes_json TEXT NOT NULL,
  pending_event_count INTEGER NOT NULL DEFAULT 0,
  rows_today INTEGER NOT NULL DEFAULT 0,
  reservation_day INTEGER NOT NULL DEFAULT 0,
  enabled_by TEXT NOT NULL,
  enabled_at_utc_ms INTEGER NOT NULL
);
CREATE TRIGGER table_auto_run_grants_scope_guard_insert BEFORE INSERT ON table_auto_run_grants
WHEN NOT EXISTS (SELECT 1 FROM local_tables t JOIN local_table_views v ON v.table_id = t.id
                 WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id AND v.id = NEW.view_id)
BEGIN SELECT RAISE(ABORT, 'auto-run view or table outside its workspace'); END;
CREATE TABLE table_auto_run_events (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL CHECK (length(field_id) BETWEEN 1 AND 128),
  record_id TEXT NOT NULL CHECK (length(record_id) BETWEEN 1 AND 128),
  generation INTEGER NOT NULL CHECK (generation >= 0),
  source TEXT NOT NULL
    CHECK (source = 'grant' OR (substr(source, 1, 7) = 'import:' AND length(source) BETWEEN 8 AND 135)),
  batch_id TEXT CHECK (batch_id IS NULL OR length(batch_id) BETWEEN 1 AND 160),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  PRIMARY KEY (table_id, field_id, record_id)
) WITHOUT ROWID;
CREATE INDEX table_auto_run_events_batch_idx ON table_auto_run_events(table_id, batch_id, field_id);
CREATE TABLE table_auto_run_batches (
  batch_id TEXT PRIMARY KEY CHECK (length(batch_id) BETWEEN 1 AND 160),
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL CHECK (length(field_id) BETWEEN 1 AND 128),
  generation INTEGER NOT NULL CHECK (generation >= 0),
  source TEXT NOT NULL
    CHECK (source = 'grant' OR (substr(source, 1, 7) = 'import:' AND length(source) BETWEEN 8 AND 135)),
  record_ids_json TEXT NOT NULL
    CHECK (json_valid(record_ids_json) AND json_type(record_ids_json) = 'array'
           AND json_array_length(record_ids_json) BETWEEN 1 AND 100),
  state TEXT NOT NULL CHECK (state IN ('pending', 'dispatched', 'accepted', 'skipped', 'refused', 'stopped')),
  refusal_reason TEXT CHECK (refusal_reason IS NULL OR length(refusal_reason) BETWEEN 1 AND 64),
  run_id TEXT CHECK (run_id IS NULL OR length(run_id) BETWEEN 1 AND 128),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms > 0),
  CHECK ((state = 'refused') = (refusal_reason IS NOT NULL)),
  CHECK (state != 'dispatched' OR run_id IS NOT NULL)
);
CREATE INDEX table_auto_run_batches_open_idx ON table_auto_run_batches(table_id, state);
)sql"
