R"sql(
CREATE TABLE provider_credentials (
  provider_id TEXT NOT NULL PRIMARY KEY,
  key_ciphertext TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)sql"
