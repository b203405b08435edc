R"sql(
BEGIN;
CREATE TABLE project_commit_heads (
  project_id TEXT PRIMARY KEY,
  head_commit_id TEXT NOT NULL REFERENCES commits(id),
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE INDEX project_commit_heads_head_idx ON project_commit_heads(head_commit_id);
-- The head is the project's leaf commit; where a project has several leaves
-- (a history written by a faulty build) the most recent one is taken, so the
-- upgrade never refuses an old history.
INSERT INTO project_commit_heads (project_id, head_commit_id, updated_at_utc_ms)
  SELECT c.project_id, c.id, c.created_at_utc_ms
  FROM commits c
  WHERE NOT EXISTS (SELECT 1 FROM commits child WHERE child.parent_id = c.id)
    AND c.id = (
      SELECT leaf.id FROM commits leaf
      WHERE leaf.project_id = c.project_id
        AND NOT EXISTS (SELECT 1 FROM commits child WHERE child.parent_id = leaf.id)
      ORDER BY leaf.created_at_utc_ms DESC, leaf.id DESC
      LIMIT 1);
DROP INDEX commits_project_created_idx;
CREATE INDEX commits_project_id_idx ON commits(project_id, id);
CREATE INDEX commits_project_parent_idx ON commits(project_id, parent_id) WHERE parent_id IS NOT NULL;
PRAGMA user_version = 8;
COMMIT;
)sql"
