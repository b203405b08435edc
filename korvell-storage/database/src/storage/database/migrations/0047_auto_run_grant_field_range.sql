R"sql(
CREATE TABLE table_auto_run_grants_new (
  table_id TEXT PRIMARY KEY REFERENCES local_tables(id) ON DELETE CASCADE CHECK (length(table_id) BETWEEN 1 AND 128),
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE
    CHECK (length(workspace_id) BETWEEN 1 AND 128),
  grant_id TEXT NOT NULL CHECK (length(grant_id) BETWEEN 1 AND 128),
  generation INTEGER NOT NULL CHECK (generation >= 1),
  view_id TEXT NOT NULL CHECK (length(view_id) BETWEEN 1 AND 64),
  field_ids_json TEXT NOT NULL
    CHECK (json_valid(field_ids_json) AND json_type(field_ids_json) = 'array'
           AND json_array_length(field_ids_json) BETWEEN 0 AND 60),
  max_rows_per_batch INTEGER NOT NULL CHECK (max_rows_per_batch BETWEEN 1 AND 100),
  max_credits_per_batch INTEGER NOT NULL CHECK (max_credits_per_batch BETWEEN 0 AND 10000000),
  max_rows_per_day INTEGER NOT NULL CHECK (max_rows_per_day BETWEEN max_rows_per_batch AND 1000000),
  max_credits_per_day INTEGER NOT NULL CHECK (max_credits_per_day BETWEEN max_credits_per_batch AND 100000000),
  expires_at_utc_ms INTEGER NOT NULL CHECK (expires_at_utc_ms > 0),
  state TEXT NOT NULL CHECK (state IN ('active', 'disabled', 'expired', 'backlog_exceeded',
                                       'configuration_changed', 'paused_until_reset', 'refused')),
  refusal_reason TEXT CHECK (refusal_reason IS NULL OR length(refusal_reason) BETWEEN 1 AND 64),
  view_filter_hash TEXT NOT NULL CHECK (length(view_filter_hash) = 64),
  field_config_hashes_json TEXT NOT NULL
    CHECK (json_valid(field_config_hashes_json) AND json_type(field_config_hashes_json) = 'object'),
  pending_event_count INTEGER NOT NULL DEFAULT 0 CHECK (pending_event_count BETWEEN 0 AND 10000),
  rows_today INTEGER NOT NULL DEFAULT 0 CHECK (rows_today >= 0),
  reservation_day INTEGER NOT NULL DEFAULT 0 CHECK (reservation_day >= 0),
  enabled_by TEXT NOT NULL CHECK (length(enabled_by) BETWEEN 1 AND 128),
  enabled_at_utc_ms INTEGER NOT NULL CHECK (enabled_at_utc_ms > 0),
  CHECK ((state = 'refused') = (refusal_reason IS NOT NULL))
);
INSERT INTO table_auto_run_grants_new SELECT * FROM table_auto_run_grants;
DROP TABLE table_auto_run_grants;
ALTER TABLE table_auto_run_grants_new RENAME TO table_auto_run_grants;
CREATE TRIGGER table_auto_run_grants_scope_guard_insert BEFORE INSERT ON table_auto_run_grants
WHEN NOT EXISTS (SELECT 1 FROM local_tables t JOIN local_table_views v ON v.table_id = t.id
                 WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id AND v.id = NEW.view_id)
BEGIN SELECT RAISE(ABORT, 'auto-run view or table outside its workspace'); END;
CREATE TRIGGER table_auto_run_grants_scope_guard_update
BEFORE UPDATE OF table_id, workspace_id, view_id ON table_auto_run_grants
WHEN NOT EXISTS (SELECT 1 FROM local_tables t JOIN local_table_views v ON v.table_id = t.id
                 WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id AND v.id = NEW.view_id)
BEGIN SELECT RAISE(ABORT, 'auto-run view or table outside its workspace'); END;
)sql"
