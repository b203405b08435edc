R"sql(
CREATE TABLE memories (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE CHECK (length(id) = 36 AND substr(id, 1, 4) = 'mem_'),
  instance_id TEXT NOT NULL,
  scope TEXT NOT NULL CHECK (scope IN ('instance', 'workspace', 'user', 'bot')),
  workspace_id TEXT NOT NULL DEFAULT '',
  user_id TEXT NOT NULL DEFAULT '',
  bot_id TEXT NOT NULL DEFAULT '',
  subject_kind TEXT NOT NULL CHECK (subject_kind IN ('general', 'integration', 'table', 'workflow', 'skill')),
  subject_id TEXT NOT NULL DEFAULT '',
  subject_method TEXT NOT NULL DEFAULT '',
  key TEXT NOT NULL CHECK (length(CAST(key AS BLOB)) BETWEEN 1 AND 64),
  value TEXT NOT NULL CHECK (length(CAST(value AS BLOB)) BETWEEN 1 AND 1024),
  source TEXT NOT NULL CHECK (source IN ('user', 'agent', 'observed')),
  confirmed INTEGER NOT NULL CHECK (confirmed IN (0, 1)),
  pinned INTEGER NOT NULL DEFAULT 0 CHECK (pinned IN (0, 1)),
  enforced INTEGER NOT NULL DEFAULT 0 CHECK (enforced IN (0, 1)),
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE INDEX idx_memories_owner ON memories(scope, workspace_id, user_id, bot_id, instance_id);
CREATE VIRTUAL TABLE memories_fts USING fts5(
  key, value, content='memories', content_rowid='seq', tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER memories_fts_ai AFTER INSERT ON memories BEGIN
  INSERT INTO memories_fts(rowid, key, value) VALUES (NEW.seq, NEW.key, NEW.value);
END;
CREATE TRIGGER memories_fts_ad AFTER DELETE ON memories BEGIN
  INSERT INTO memories_fts(memories_fts, rowid, key, value) VALUES ('delete', OLD.seq, OLD.key, OLD.value);
END;
CREATE TRIGGER memories_fts_au AFTER UPDATE OF key, value ON memories BEGIN
  INSERT INTO memories_fts(memories_fts, rowid, key, value) VALUES ('delete', OLD.seq, OLD.key, OLD.value);
  INSERT INTO memories_fts(rowid, key, value) VALUES (NEW.seq, NEW.key, NEW.value);
END;
)sql"
