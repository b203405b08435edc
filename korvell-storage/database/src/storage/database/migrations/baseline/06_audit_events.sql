R"sql(
BEGIN;
CREATE TABLE audit_events (
  sequence_id INTEGER PRIMARY KEY AUTOINCREMENT,
  actor_id TEXT NOT NULL,
  workspace_id TEXT NOT NULL,
  capability_json TEXT NOT NULL,
  action_json TEXT NOT NULL,
  object_ids_json TEXT NOT NULL,
  egress_fields_json TEXT NOT NULL,
  approval_id TEXT,
  decision_json TEXT NOT NULL,
  request_id TEXT NOT NULL,
  commit_id TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  redacted_metadata_json TEXT NOT NULL
);
CREATE INDEX audit_events_workspace_created_idx ON audit_events(workspace_id, created_at_utc_ms, sequence_id);
CREATE INDEX audit_events_request_idx ON audit_events(request_id);
PRAGMA user_version = 6;
COMMIT;
)sql"
