R"sql(
BEGIN;
CREATE TABLE agent_threads (
  id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  provider_kind TEXT NOT NULL CONSTRAINT agent_threads_provider_kind_check
    CHECK (provider_kind IN ('claude_code', 'codex', 'gemini')),
  provider_session_id TEXT,
  title TEXT NOT NULL CONSTRAINT agent_threads_title_check CHECK (length(title) BETWEEN 1 AND 80),
  status TEXT NOT NULL CONSTRAINT agent_threads_status_check CHECK (status IN ('active', 'stopped', 'failed')),
  config_json TEXT NOT NULL CONSTRAINT agent_threads_config_json_check CHECK (length(config_json) <= 8192),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE TABLE agent_events (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES agent_threads(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL CHECK (seq >= 0),
  kind TEXT NOT NULL CHECK (kind IN ('text', 'tool', 'permission', 'error', 'status', 'diagnostic')),
  role TEXT CHECK (role IS NULL OR role IN ('user', 'assistant', 'system')),
  content_json TEXT NOT NULL CHECK (length(content_json) <= 65536),
  provider_event_id TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  UNIQUE (thread_id, seq)
);
CREATE INDEX agent_events_thread_seq_idx ON agent_events(thread_id, seq);
CREATE TABLE agent_permission_records (
  id TEXT NOT NULL PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES agent_threads(id) ON DELETE CASCADE,
  permission_event_id TEXT NOT NULL REFERENCES agent_events(id) ON DELETE CASCADE,
  workspace_id TEXT NOT NULL,
  provider_kind TEXT NOT NULL CONSTRAINT agent_permission_records_provider_kind_check
    CHECK (provider_kind IN ('claude_code', 'codex', 'gemini')),
  capability TEXT NOT NULL,
  target_resource_json TEXT NOT NULL CONSTRAINT agent_permission_records_target_resource_json_check
    CHECK (length(target_resource_json) <= 4096),
  request_summary TEXT NOT NULL CONSTRAINT agent_permission_records_request_summary_check
    CHECK (length(request_summary) <= 2048),
  policy TEXT NOT NULL,
  decision TEXT NOT NULL CONSTRAINT agent_permission_records_decision_check
    CHECK (decision IN ('pending', 'approved', 'denied')),
  actor TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  decided_at_utc_ms INTEGER
);
CREATE UNIQUE INDEX agent_permission_records_permission_event_id_unique
  ON agent_permission_records(permission_event_id);
PRAGMA user_version = 12;
COMMIT;
)sql"
