R"sql(
CREATE TABLE vc_snapshot_pins (
  workspace_id TEXT NOT NULL,
  manifest_id TEXT NOT NULL,
  pinned_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, manifest_id),
  FOREIGN KEY (workspace_id, manifest_id) REFERENCES vc_snapshot_manifests(workspace_id, manifest_id) ON DELETE CASCADE
);
)sql"
