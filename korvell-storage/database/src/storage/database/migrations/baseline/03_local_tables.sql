R"sql(
BEGIN;
CREATE TABLE local_tables (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  name TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE INDEX local_tables_project_idx ON local_tables(project_id, id);
CREATE TABLE local_fields (
  id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  label TEXT NOT NULL,
  field_type_json TEXT NOT NULL,
  formula_json TEXT,
  position INTEGER NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  UNIQUE (table_id, id),
  UNIQUE (table_id, key)
);
CREATE INDEX local_fields_table_idx ON local_fields(table_id, position, id);
CREATE TABLE local_records (
  id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE INDEX local_records_table_idx ON local_records(table_id, position, id);
CREATE TABLE local_cells (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  record_id TEXT NOT NULL REFERENCES local_records(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL,
  value_json TEXT NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (record_id, field_id)
);
CREATE TABLE local_view_columns (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL,
  width_px INTEGER NOT NULL,
  visible INTEGER NOT NULL,
  position INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (table_id, field_id),
  FOREIGN KEY (table_id, field_id) REFERENCES local_fields(table_id, id) ON DELETE CASCADE
);
PRAGMA user_version = 3;
COMMIT;
)sql"
