R"sql(
CREATE TABLE local_interfaces (
  id TEXT NOT NULL,
  workspace_id TEXT NOT NULL,
  table_id TEXT REFERENCES local_tables(id) ON DELETE CASCADE,
  container_id TEXT,
  name TEXT NOT NULL,
  definition_json TEXT NOT NULL CONSTRAINT local_interfaces_definition_json_check CHECK (json_valid(definition_json)),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, id)
);
CREATE INDEX local_interfaces_scope_idx ON local_interfaces(workspace_id, table_id, name);
)sql"
