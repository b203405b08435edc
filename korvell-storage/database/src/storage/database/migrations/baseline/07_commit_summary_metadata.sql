R"sql(
BEGIN;
ALTER TABLE commits ADD COLUMN kind_json TEXT NOT NULL DEFAULT '"manual_edit_batch"';
ALTER TABLE commits ADD COLUMN scope_json TEXT NOT NULL
  DEFAULT '{"table_ids":["legacy"],"field_ids":[],"record_sample_ids":[],"job_id":null,"provider_id":null}';
ALTER TABLE commits ADD COLUMN summary_json TEXT NOT NULL
  DEFAULT '{"rows_added":0,"rows_updated":0,"rows_deleted":0,"fields_added":0,"fields_updated":0,"cells_updated":0,"external_calls":0,"note":"legacy commit"}';
PRAGMA user_version = 7;
COMMIT;
)sql"
