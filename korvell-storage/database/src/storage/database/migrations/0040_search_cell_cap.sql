R"sql(
CREATE TABLE local_search_uncapped (
  id INTEGER NOT NULL PRIMARY KEY
);
-- Cells indexed before the cap are in the index in full; remember them so
-- that their entries can still be deleted exactly.
INSERT OR IGNORE INTO local_search_uncapped (id)
  SELECT d.rowid * 1024 + s.slot
  FROM local_record_data d JOIN local_search_field_slots s ON s.table_id = d.table_id
  WHERE length(CAST(d.fields ->> s.path AS TEXT)) > 2048;
DROP TRIGGER local_record_data_search_ad;
CREATE TRIGGER local_record_data_search_ad AFTER DELETE ON local_record_data BEGIN
  INSERT INTO local_search_cells_fts(local_search_cells_fts, rowid, v)
    SELECT 'delete', e.id, e.t || char(31, 31)
    FROM (SELECT OLD.rowid * 1024 + s.slot AS id,
                 CASE WHEN EXISTS (SELECT 1 FROM local_search_uncapped u WHERE u.id = OLD.rowid * 1024 + s.slot)
                      THEN CAST(OLD.fields ->> s.path AS TEXT)
                      ELSE substr(CAST(OLD.fields ->> s.path AS TEXT), 1, 2048) END AS t
          FROM local_search_field_slots s
          WHERE s.table_id = OLD.table_id AND (OLD.fields ->> s.path) IS NOT NULL) AS e;
  DELETE FROM local_search_uncapped WHERE id BETWEEN OLD.rowid * 1024 AND OLD.rowid * 1024 + 1023;
END;
)sql"
