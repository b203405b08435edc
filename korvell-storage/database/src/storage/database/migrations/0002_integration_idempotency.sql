R"sql(
CREATE TABLE integration_attempts (
  id TEXT NOT NULL PRIMARY KEY,
  project_id TEXT NOT NULL,
  provider_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  intent_id TEXT NOT NULL,
  paid_call_key TEXT,
  status TEXT NOT NULL,
  error_class TEXT,
  created_at INTEGER NOT NULL,
  dispatched_at INTEGER,
  finalized_at INTEGER
);
CREATE INDEX idx_integration_attempts_intent ON integration_attempts(project_id, provider_id, intent_id);
CREATE INDEX idx_integration_attempts_paid_call_key ON integration_attempts(project_id, paid_call_key);
CREATE TABLE integration_idempotency_records (
  project_id TEXT NOT NULL,
  provider_id TEXT NOT NULL,
  intent_id TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  status TEXT NOT NULL CONSTRAINT integration_idempotency_records_status_check
    CHECK (status IN ('pending', 'succeeded', 'failed', 'needs_review')),
  http_status INTEGER,
  response_json TEXT,
  locked_at INTEGER NOT NULL,
  finalized_at INTEGER,
  expires_at INTEGER NOT NULL,
  PRIMARY KEY (project_id, provider_id, intent_id)
);
CREATE INDEX idx_integration_idempotency_expires ON integration_idempotency_records(expires_at);
)sql"
