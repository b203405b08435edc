R"sql(
CREATE TABLE custom_http_methods (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE
    CHECK (length(workspace_id) BETWEEN 1 AND 128),
  method_id TEXT NOT NULL CHECK (length(method_id) BETWEEN 1 AND 128),
  label TEXT NOT NULL CHECK (length(CAST(label AS BLOB)) BETWEEN 1 AND 80),
  config_json TEXT NOT NULL CHECK (json_valid(config_json) AND length(CAST(config_json AS BLOB)) <= 32768),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms >= created_at_utc_ms),
  PRIMARY KEY (workspace_id, method_id)
);
CREATE TRIGGER custom_http_methods_count_guard BEFORE INSERT ON custom_http_methods
WHEN NOT EXISTS (SELECT 1 FROM custom_http_methods m
                 WHERE m.workspace_id = NEW.workspace_id AND m.method_id = NEW.method_id)
 AND (SELECT COUNT(*) FROM custom_http_methods m WHERE m.workspace_id = NEW.workspace_id) >= 100
BEGIN SELECT RAISE(ABORT, 'custom http method limit'); END;
)sql"
