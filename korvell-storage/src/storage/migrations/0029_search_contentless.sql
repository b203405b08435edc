R"sql(
DROP TRIGGER local_record_data_search_text_ai;
DROP TRIGGER local_record_data_search_text_ad;
DROP TRIGGER local_record_data_search_text_au;
DROP TABLE local_search_text_fts;
DROP TABLE local_search_text;
CREATE VIRTUAL TABLE local_search_fts USING fts5(v, content='', tokenize='trigram', detail=none);
INSERT INTO local_search_fts(rowid, v)
  SELECT d.rowid, (SELECT group_concat(CAST(j.value AS TEXT), char(31)) FROM json_each(d.fields) j
                   WHERE j.type IN ('text', 'integer', 'real', 'true', 'false'))
  FROM local_record_data d;
)sql"
