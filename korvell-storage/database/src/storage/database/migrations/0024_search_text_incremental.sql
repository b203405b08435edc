R"sql(
-- An edit re-indexes only the text cells it changes: rows of unchanged cells
-- stay (with their index entries), rows of changed or removed cells are
-- deleted and the new values inserted, each through the row triggers that
-- keep the index in step.
DROP TRIGGER local_record_data_search_text_au;
CREATE TRIGGER local_record_data_search_text_au AFTER UPDATE OF table_id, fields ON local_record_data BEGIN
  DELETE FROM local_search_text
  WHERE record_id = OLD.record_id
    AND (table_id IS NOT NEW.table_id
         OR NOT EXISTS (SELECT 1 FROM json_each(NEW.fields) j
                        WHERE j.key = local_search_text.field_id AND j.type = 'text'
                          AND j.value = local_search_text.value));
  INSERT OR IGNORE INTO local_search_text (table_id, record_id, field_id, value)
    SELECT NEW.table_id, NEW.record_id, j.key, j.value FROM json_each(NEW.fields) j WHERE j.type = 'text';
END;
)sql"
