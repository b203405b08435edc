R"sql(
CREATE TABLE sync_apply_receipt_parents (
  idempotency_key TEXT NOT NULL PRIMARY KEY REFERENCES sync_apply_receipts(idempotency_key) ON DELETE CASCADE,
  parent_commit_id TEXT
);
)sql"
