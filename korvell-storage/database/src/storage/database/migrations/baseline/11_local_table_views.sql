R"sql(
BEGIN;
CREATE TABLE local_table_views (
  id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  is_default INTEGER NOT NULL CHECK (is_default IN (0, 1)),
  filter_json TEXT NOT NULL CHECK (json_valid(filter_json)),
  sort_json TEXT NOT NULL CHECK (json_valid(sort_json)),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE UNIQUE INDEX local_table_views_default_idx ON local_table_views(table_id) WHERE is_default = 1;
CREATE INDEX local_table_views_table_idx ON local_table_views(table_id, name);
INSERT INTO local_table_views
  (id, table_id, name, is_default, filter_json, sort_json, created_at_utc_ms, updated_at_utc_ms)
  SELECT 'view_default_' || id, id, 'Default', 1,
         '{"root":{"combinator":"and","items":[]}}', '{"keys":[]}',
         created_at_utc_ms, updated_at_utc_ms
  FROM local_tables;
PRAGMA user_version = 11;
COMMIT;
)sql"
