R"sql(
PRAGMA foreign_keys = OFF;
BEGIN;
CREATE TABLE branches_new (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  name TEXT NOT NULL,
  head_commit_id TEXT NOT NULL REFERENCES commits(id)
);
INSERT INTO branches_new (id, project_id, name, head_commit_id)
  SELECT id, project_id, name, head_commit_id FROM branches;
DROP TABLE branches;
ALTER TABLE branches_new RENAME TO branches;
CREATE TABLE change_requests_new (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  source_branch_id TEXT NOT NULL REFERENCES branches(id),
  target_branch_id TEXT NOT NULL REFERENCES branches(id),
  base_commit_id TEXT NOT NULL REFERENCES commits(id),
  head_commit_id TEXT NOT NULL REFERENCES commits(id),
  title TEXT NOT NULL,
  status_json TEXT NOT NULL
);
INSERT INTO change_requests_new
  (id, project_id, source_branch_id, target_branch_id, base_commit_id, head_commit_id, title, status_json)
  SELECT id, project_id, source_branch_id, target_branch_id, base_commit_id, head_commit_id, title, status_json
  FROM change_requests;
DROP TABLE change_requests;
ALTER TABLE change_requests_new RENAME TO change_requests;
PRAGMA user_version = 4;
COMMIT;
PRAGMA foreign_keys = ON;
)sql"
