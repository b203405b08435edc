R"sql(
CREATE TABLE local_search_unskipped (
  id INTEGER NOT NULL PRIMARY KEY
);
-- Large JSON cells indexed before they were skipped stay deletable.
INSERT OR IGNORE INTO local_search_unskipped (id)
  SELECT d.rowid * 1024 + s.slot
  FROM local_record_data d JOIN local_search_field_slots s ON s.table_id = d.table_id
  WHERE (d.fields ->> s.path) IS NOT NULL
    AND length(CAST(CAST(d.fields ->> s.path AS TEXT) AS BLOB)) > 512
    AND substr(CAST(d.fields ->> s.path AS TEXT), 1, 1) IN ('{', '[')
    AND json_valid(CAST(d.fields ->> s.path AS TEXT));
DROP TRIGGER local_record_data_search_ad;
CREATE TRIGGER local_record_data_search_ad AFTER DELETE ON local_record_data BEGIN
  INSERT INTO local_search_cells_fts(local_search_cells_fts, rowid, v)
    SELECT 'delete', e.id, e.t || char(31, 31)
    FROM (SELECT c.id AS id,
                 CASE WHEN EXISTS (SELECT 1 FROM local_search_uncapped u WHERE u.id = c.id) THEN c.t
                      WHEN EXISTS (SELECT 1 FROM local_search_unskipped k WHERE k.id = c.id) THEN substr(c.t, 1, 2048)
                      WHEN length(CAST(c.t AS BLOB)) > 512 AND substr(c.t, 1, 1) IN ('{', '[') AND json_valid(c.t)
                        THEN NULL
                      ELSE substr(c.t, 1, 2048) END AS t
          FROM (SELECT OLD.rowid * 1024 + s.slot AS id, CAST(OLD.fields ->> s.path AS TEXT) AS t
                FROM local_search_field_slots s
                WHERE s.table_id = OLD.table_id AND (OLD.fields ->> s.path) IS NOT NULL) AS c) AS e
    WHERE e.t IS NOT NULL;
  DELETE FROM local_search_uncapped WHERE id BETWEEN OLD.rowid * 1024 AND OLD.rowid * 1024 + 1023;
  DELETE FROM local_search_unskipped WHERE id BETWEEN OLD.rowid * 1024 AND OLD.rowid * 1024 + 1023;
END;
)sql"
