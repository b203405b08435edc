R"sql(
-- One contentless trigram entry per record (rowid = the record data rowid):
-- its text and number values joined by U+001F. The index keeps no copy of
-- the text, so the triggers re-derive an entry's exact text to delete it.
DROP TRIGGER local_record_data_search_text_ai;
DROP TRIGGER local_record_data_search_text_ad;
DROP TRIGGER local_record_data_search_text_au;
DROP TABLE local_search_text_fts;
DROP TABLE local_search_text;
CREATE VIRTUAL TABLE local_search_fts USING fts5(v, content='', tokenize='trigram', detail=none);
INSERT INTO local_search_fts(rowid, v)
  SELECT e.id, e.v
  FROM (SELECT d.rowid AS id,
               (SELECT group_concat(CAST(j.value AS TEXT), char(31)) FROM json_each(d.fields) j
                WHERE j.type IN ('text', 'integer', 'real', 'true', 'false')) AS v
        FROM local_record_data d) AS e
  WHERE e.v IS NOT NULL;
CREATE TRIGGER local_record_data_search_fts_ai AFTER INSERT ON local_record_data BEGIN
  INSERT INTO local_search_fts(rowid, v)
    SELECT NEW.rowid, e.v
    FROM (SELECT group_concat(CAST(j.value AS TEXT), char(31)) AS v FROM json_each(NEW.fields) j
          WHERE j.type IN ('text', 'integer', 'real', 'true', 'false')) AS e
    WHERE e.v IS NOT NULL;
END;
CREATE TRIGGER local_record_data_search_fts_ad AFTER DELETE ON local_record_data BEGIN
  INSERT INTO local_search_fts(local_search_fts, rowid, v)
    SELECT 'delete', OLD.rowid, e.v
    FROM (SELECT group_concat(CAST(j.value AS TEXT), char(31)) AS v FROM json_each(OLD.fields) j
          WHERE j.type IN ('text', 'integer', 'real', 'true', 'false')) AS e
    WHERE e.v IS NOT NULL;
END;
CREATE TRIGGER local_record_data_search_fts_au AFTER UPDATE OF fields ON local_record_data BEGIN
  INSERT INTO local_search_fts(local_search_fts, rowid, v)
    SELECT 'delete', OLD.rowid, e.v
    FROM (SELECT group_concat(CAST(j.value AS TEXT), char(31)) AS v FROM json_each(OLD.fields) j
          WHERE j.type IN ('text', 'integer', 'real', 'true', 'false')) AS e
    WHERE e.v IS NOT NULL;
  INSERT INTO local_search_fts(rowid, v)
    SELECT NEW.rowid, e.v
    FROM (SELECT group_concat(CAST(j.value AS TEXT), char(31)) AS v FROM json_each(NEW.fields) j
          WHERE j.type IN ('text', 'integer', 'real', 'true', 'false')) AS e
    WHERE e.v IS NOT NULL;
END;
)sql"
