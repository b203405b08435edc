R"sql(
-- Numbers and booleans are searchable too, by their text (a boolean as 1 or
-- 0). The update trigger keeps them, new records get them, and the ones that
-- were left out are added.
DROP TRIGGER local_record_data_search_text_au;
CREATE TRIGGER local_record_data_search_text_au AFTER UPDATE OF table_id, fields ON local_record_data BEGIN
  DELETE FROM local_search_text
  WHERE record_id = OLD.record_id
    AND (table_id IS NOT NEW.table_id
         OR NOT EXISTS (SELECT 1 FROM json_each(NEW.fields) j
                        WHERE j.key = local_search_text.field_id
                          AND j.type IN ('text', 'integer', 'real', 'true', 'false')
                          AND CAST(j.value AS TEXT) = local_search_text.value));
  INSERT OR IGNORE INTO local_search_text (table_id, record_id, field_id, value)
    SELECT NEW.table_id, NEW.record_id, j.key, CAST(j.value AS TEXT) FROM json_each(NEW.fields) j
    WHERE j.type IN ('text', 'integer', 'real', 'true', 'false');
END;
DROP TRIGGER local_record_data_search_text_ai;
CREATE TRIGGER local_record_data_search_text_ai AFTER INSERT ON local_record_data BEGIN
  INSERT INTO local_search_text (table_id, record_id, field_id, value)
    SELECT NEW.table_id, NEW.record_id, j.key, CAST(j.value AS TEXT) FROM json_each(NEW.fields) j
    WHERE j.type IN ('text', 'integer', 'real', 'true', 'false');
END;
INSERT OR IGNORE INTO local_search_text (table_id, record_id, field_id, value)
  SELECT d.table_id, d.record_id, j.key, CAST(j.value AS TEXT) FROM local_record_data d, json_each(d.fields) j
  WHERE j.type IN ('integer', 'real', 'true', 'false');
)sql"
