R"sql(
CREATE TABLE local_search_text (
  id INTEGER PRIMARY KEY,
  table_id TEXT NOT NULL,
  record_id TEXT NOT NULL,
  field_id TEXT NOT NULL,
  value TEXT NOT NULL,
  UNIQUE (record_id, field_id)
);
CREATE VIRTUAL TABLE local_search_text_fts USING fts5(value, content='local_search_text', content_rowid='id');
CREATE TRIGGER local_search_text_ai AFTER INSERT ON local_search_text BEGIN
  INSERT INTO local_search_text_fts(rowid, value) VALUES (NEW.id, NEW.value);
END;
CREATE TRIGGER local_search_text_ad AFTER DELETE ON local_search_text BEGIN
  INSERT INTO local_search_text_fts(local_search_text_fts, rowid, value) VALUES ('delete', OLD.id, OLD.value);
END;
CREATE TRIGGER local_record_data_search_text_ai AFTER INSERT ON local_record_data BEGIN
  INSERT INTO local_search_text (table_id, record_id, field_id, value)
    SELECT NEW.table_id, NEW.record_id, j.key, j.value FROM json_each(NEW.fields) j WHERE j.type = 'text';
END;
CREATE TRIGGER local_record_data_search_text_ad AFTER DELETE ON local_record_data BEGIN
  DELETE FROM local_search_text WHERE record_id = OLD.record_id;
END;
CREATE TRIGGER local_record_data_search_text_au AFTER UPDATE ON local_record_data BEGIN
  DELETE FROM local_search_text WHERE record_id = OLD.record_id;
  INSERT INTO local_search_text (table_id, record_id, field_id, value)
    SELECT NEW.table_id, NEW.record_id, j.key, j.value FROM json_each(NEW.fields) j WHERE j.type = 'text';
END;
INSERT INTO local_search_text (table_id, record_id, field_id, value)
  SELECT d.table_id, d.record_id, j.key, j.value FROM local_record_data d, json_each(d.fields) j
  WHERE j.type = 'text';
)sql"
