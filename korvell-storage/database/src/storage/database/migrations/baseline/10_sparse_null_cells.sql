R"sql(
BEGIN;
DELETE FROM local_cells WHERE value_json = '"Null"';
PRAGMA user_version = 10;
COMMIT;
)sql"
