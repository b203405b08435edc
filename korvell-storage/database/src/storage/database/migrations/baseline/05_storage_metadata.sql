R"sql(
BEGIN;
CREATE TABLE storage_metadata (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
PRAGMA user_version = 5;
COMMIT;
)sql"
