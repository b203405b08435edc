R"sql(
CREATE TABLE agent_permission_records_new (
  id TEXT NOT NULL PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES agent_threads(id) ON DELETE CASCADE,
  permission_event_id TEXT NOT NULL REFERENCES agent_events(id) ON DELETE CASCADE,
  workspace_id TEXT NOT NULL,
  provider_kind TEXT NOT NULL CONSTRAINT agent_permission_records_provider_kind_check
    CHECK (provider_kind IN ('claude_code', 'codex', 'cursor', 'gemini', 'github_copilot', 'grok', 'antigravity')),
  capability TEXT NOT NULL,
  target_resource_json TEXT NOT NULL CONSTRAINT agent_permission_records_target_resource_json_check
    CHECK (length(target_resource_json) <= 4096),
  request_summary TEXT NOT NULL CONSTRAINT agent_permission_records_request_summary_check
    CHECK (length(request_summary) <= 2048),
  policy TEXT NOT NULL,
  decision TEXT NOT NULL CONSTRAINT agent_permission_records_decision_check
    CHECK (decision IN ('pending', 'approved', 'denied', 'cancelled')),
  actor TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  decided_at_utc_ms INTEGER
);
INSERT INTO agent_permission_records_new SELECT * FROM agent_permission_records;
DROP TABLE agent_permission_records;
ALTER TABLE agent_permission_records_new RENAME TO agent_permission_records;
CREATE UNIQUE INDEX agent_permission_records_permission_event_id_unique
  ON agent_permission_records(permission_event_id);
)sql"
