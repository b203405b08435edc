R"sql(
DROP TRIGGER local_record_data_search_text_au;
CREATE TRIGGER local_record_data_search_text_au AFTER UPDATE OF fields ON local_record_data BEGIN
  DELETE FROM local_search_text WHERE record_id = OLD.record_id
    AND field_id NOT IN (SELECT j.key FROM json_each(NEW.fields) j WHERE j.type = 'text');
  INSERT INTO local_search_text (table_id, record_id, field_id, value)
    SELECT NEW.table_id, NEW.record_id, j.key, j.value FROM json_each(NEW.fields) j WHERE j.type = 'text'
  ON CONFLICT (record_id, field_id) DO UPDATE SET value = excluded.value WHERE value IS NOT excluded.value;
END;
CREATE TRIGGER local_search_text_au AFTER UPDATE OF value ON local_search_text BEGIN
  INSERT INTO local_search_text_fts(local_search_text_fts, rowid, value) VALUES ('delete', OLD.id, OLD.value);
  INSERT INTO local_search_text_fts(rowid, value) VALUES (NEW.id, NEW.value);
END;
)sql"
