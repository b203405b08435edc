R"sql(
DROP TRIGGER local_record_data_search_fts_ai;
DROP TRIGGER local_record_data_search_fts_ad;
DROP TRIGGER local_record_data_search_fts_au;
DROP TABLE local_search_fts;
CREATE TABLE local_search_field_slots (
  table_id TEXT NOT NULL,
  field_id TEXT NOT NULL,
  slot INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 1023),
  path TEXT GENERATED ALWAYS AS ('$."' || field_id || '"') VIRTUAL,
  PRIMARY KEY (table_id, field_id),
  UNIQUE (table_id, slot)
) WITHOUT ROWID;
CREATE TABLE local_search_write_owner (
  id INTEGER PRIMARY KEY CHECK (id = 1)
);
CREATE VIRTUAL TABLE local_search_cells_fts USING fts5(
  v, content='', tokenize='trigram', detail=none, columnsize=0);
CREATE VIRTUAL TABLE local_search_cells_vocab USING fts5vocab(local_search_cells_fts, 'row');
INSERT INTO local_search_field_slots (table_id, field_id, slot)
  SELECT table_id, field_id, ROW_NUMBER() OVER (PARTITION BY table_id ORDER BY field_id) - 1
  FROM (SELECT DISTINCT d.table_id AS table_id, j.key AS field_id
        FROM local_record_data d, json_each(d.fields) j WHERE j.type != 'null');
INSERT INTO local_search_cells_fts(rowid, v)
  SELECT d.rowid * 1024 + s.slot, CAST(d.fields ->> s.path AS TEXT) || char(31, 31)
  FROM local_record_data d JOIN local_search_field_slots s ON s.table_id = d.table_id
  WHERE (d.fields ->> s.path) IS NOT NULL;
INSERT INTO local_search_cells_fts(local_search_cells_fts) VALUES ('optimize');
INSERT INTO local_search_cells_fts(local_search_cells_fts, rank) VALUES ('usermerge', 2);
CREATE TRIGGER local_record_data_search_owner_bi BEFORE INSERT ON local_record_data
WHEN NOT EXISTS (SELECT 1 FROM local_search_write_owner WHERE id = 1) AND json(NEW.fields) != '{}'
BEGIN SELECT RAISE(ABORT, 'record fields are written only through the search index owner'); END;
CREATE TRIGGER local_record_data_search_owner_bu BEFORE UPDATE OF table_id, fields ON local_record_data
WHEN NOT EXISTS (SELECT 1 FROM local_search_write_owner WHERE id = 1)
BEGIN SELECT RAISE(ABORT, 'record fields are written only through the search index owner'); END;
CREATE TRIGGER local_record_data_search_ad AFTER DELETE ON local_record_data BEGIN
  INSERT INTO local_search_cells_fts(local_search_cells_fts, rowid, v)
    SELECT 'delete', OLD.rowid * 1024 + s.slot, CAST(OLD.fields ->> s.path AS TEXT) || char(31, 31)
    FROM local_search_field_slots s
    WHERE s.table_id = OLD.table_id AND (OLD.fields ->> s.path) IS NOT NULL;
END;
CREATE INDEX sync_apply_receipts_operation_idx ON sync_apply_receipts(cloud_operation_id);
)sql"
