R"sql(
BEGIN;
CREATE TABLE branches (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  name TEXT NOT NULL,
  head_commit_id TEXT NOT NULL
);
CREATE TABLE change_requests (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  source_branch_id TEXT NOT NULL,
  target_branch_id TEXT NOT NULL,
  base_commit_id TEXT NOT NULL,
  head_commit_id TEXT NOT NULL,
  title TEXT NOT NULL,
  status_json TEXT NOT NULL
);
PRAGMA user_version = 2;
COMMIT;
)sql"
