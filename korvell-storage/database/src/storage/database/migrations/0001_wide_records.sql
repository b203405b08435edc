R"sql(
CREATE TABLE local_record_data (
  record_id TEXT NOT NULL PRIMARY KEY REFERENCES local_records(id) ON DELETE CASCADE,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  fields BLOB NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
);
CREATE INDEX local_record_data_table_idx ON local_record_data(table_id, record_id);
-- Cells were stored tagged ({"Text": ...}, {"Number": ...}); the wide row keeps the bare value.
INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms)
  SELECT r.id, r.table_id,
         COALESCE(
           (SELECT jsonb_group_object(c.field_id, json(CASE
                      WHEN json_type(c.value_json, '$.Text') IS NOT NULL THEN c.value_json -> '$.Text'
                      WHEN json_type(c.value_json, '$.Number') IS NOT NULL THEN c.value_json -> '$.Number'
                      WHEN json_type(c.value_json, '$.Boolean') IS NOT NULL THEN c.value_json -> '$.Boolean'
                      WHEN json_type(c.value_json, '$.Json') IS NOT NULL THEN c.value_json -> '$.Json'
                      ELSE c.value_json END))
            FROM local_cells c WHERE c.record_id = r.id),
           jsonb('{}')),
         r.updated_at_utc_ms
  FROM local_records r;
DROP TABLE local_cells;
)sql"
