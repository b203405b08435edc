R"sql(
CREATE TABLE table_auto_run (
  table_id TEXT PRIMARY KEY REFERENCES local_tables(id) ON DELETE CASCADE,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  view_id TEXT NOT NULL,
  field_ids_json TEXT NOT NULL CHECK (json_valid(field_ids_json)),
  enabled_by TEXT NOT NULL,
  enabled_at_utc_ms INTEGER NOT NULL
);
CREATE TRIGGER table_auto_run_scope_guard_insert BEFORE INSERT ON table_auto_run
WHEN NOT EXISTS (SELECT 1 FROM local_tables t JOIN local_table_views v ON v.table_id = t.id
                 WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id AND v.id = NEW.view_id)
BEGIN SELECT RAISE(ABORT, 'auto-run view or table outside its workspace'); END;
)sql"
