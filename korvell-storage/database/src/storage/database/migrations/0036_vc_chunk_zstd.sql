R"sql(
CREATE TABLE vc_snapshot_chunks_new (
  workspace_id TEXT NOT NULL,
  chunk_hash TEXT NOT NULL,
  ciphertext BLOB NOT NULL,
  nonce BLOB NOT NULL CHECK (length(nonce) = 12),
  plaintext_size INTEGER NOT NULL CHECK (plaintext_size >= 0),
  compression TEXT NOT NULL CHECK (compression IN ('plain', 'zstd')),
  table_id TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, chunk_hash)
);
INSERT INTO vc_snapshot_chunks_new SELECT * FROM vc_snapshot_chunks;
DROP TABLE vc_snapshot_chunks;
ALTER TABLE vc_snapshot_chunks_new RENAME TO vc_snapshot_chunks;
)sql"
