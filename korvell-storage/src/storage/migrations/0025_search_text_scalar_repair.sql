R"sql(
DROP TRIGGER local_record_data_search_text_au;
CREATE TRIGGER local_record_data_search_text_au AFTER UPDATE OF fields ON local_record_data BEGIN
  DELETE FROM local_search_text WHERE record_id = OLD.record_id
    AND field_id NOT IN (SELECT j.key FROM json_each(NEW.fields) j
                         WHERE j.type IN ('text', 'integer', 'real', 'true', 'false'));
  INSERT INTO local_search_text (table_id, record_id, field_id, value)
    SELECT NEW.table_id, NEW.record_id, j.key, CAST(j.value AS TEXT) FROM json_each(NEW.fields) j
    WHERE j.type IN ('text', 'integer', 'real', 'true', 'false')
  ON CONFLICT (record_id, field_id) DO UPDATE SET value = excluded.value WHERE value IS NOT excluded.value;
END;
INSERT OR IGNORE INTO local_search_text (table_id, record_id, field_id, value)
  SELECT d.table_id, d.record_id, j.key, CAST(j.value AS TEXT) FROM local_record_data d, json_each(d.fields) j
  WHERE j.type IN ('integer', 'real', 'true', 'false');
)sql"
