R"sql(
DROP TRIGGER run_job_queue_tenant_guard_insert;
DROP TRIGGER run_job_queue_identity_immutable;
DROP TRIGGER run_job_queue_status_transition_guard;
DROP TRIGGER run_job_queue_item_record_guard_insert;
DROP TRIGGER run_job_queue_item_identity_immutable;
DROP TRIGGER run_job_queue_item_delete_guard;
DROP TRIGGER run_job_queue_item_status_transition_guard;
CREATE TABLE run_job_queue_new (
  run_id TEXT PRIMARY KEY CHECK (length(run_id) BETWEEN 1 AND 128),
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE
    CHECK (length(workspace_id) BETWEEN 1 AND 128),
  table_id TEXT NOT NULL CHECK (length(table_id) BETWEEN 1 AND 128),
  field_id TEXT NOT NULL CHECK (length(field_id) BETWEEN 1 AND 128),
  request_fingerprint TEXT NOT NULL CHECK (length(request_fingerprint) BETWEEN 1 AND 128),
  snapshot_fingerprint TEXT NOT NULL CHECK (length(snapshot_fingerprint) BETWEEN 1 AND 128),
  run_mode TEXT NOT NULL CHECK (run_mode IN ('first', 'range', 'all')),
  first_count INTEGER,
  range_start INTEGER,
  range_end INTEGER,
  force INTEGER NOT NULL CHECK (force IN (0, 1)),
  total_items INTEGER NOT NULL CHECK (total_items >= 0),
  status TEXT NOT NULL CHECK (status IN ('planned', 'running', 'stopping', 'stopped', 'succeeded', 'failed', 'needs_review')),
  stop_reason TEXT CHECK (stop_reason IS NULL OR length(stop_reason) BETWEEN 1 AND 64),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms >= created_at_utc_ms),
  finished_at_utc_ms INTEGER CHECK (finished_at_utc_ms IS NULL OR finished_at_utc_ms >= created_at_utc_ms),
  CHECK ((run_mode = 'first' AND first_count > 0 AND range_start IS NULL AND range_end IS NULL)
      OR (run_mode = 'range' AND first_count IS NULL AND range_start > 0 AND range_end >= range_start)
      OR (run_mode = 'all' AND first_count IS NULL AND range_start IS NULL AND range_end IS NULL)),
  CHECK ((status IN ('planned', 'running', 'stopping') AND finished_at_utc_ms IS NULL)
      OR (status IN ('stopped', 'succeeded', 'failed', 'needs_review') AND finished_at_utc_ms IS NOT NULL)),
  CHECK (status NOT IN ('stopping', 'stopped') OR stop_reason IS NOT NULL),
  FOREIGN KEY (table_id, field_id) REFERENCES local_fields(table_id, id) ON DELETE CASCADE
);
INSERT INTO run_job_queue_new (
  run_id, workspace_id, table_id, field_id, request_fingerprint, snapshot_fingerprint, run_mode, first_count,
  range_start, range_end, force, total_items, status, stop_reason, created_at_utc_ms, updated_at_utc_ms,
  finished_at_utc_ms)
SELECT
  run_id, workspace_id, table_id, field_id, request_fingerprint, snapshot_fingerprint, run_mode, first_count,
  range_start, range_end, force, total_items, status, stop_reason, created_at_utc_ms, updated_at_utc_ms,
  finished_at_utc_ms
FROM run_job_queue;
CREATE TABLE run_job_queue_items_new (
  run_id TEXT NOT NULL REFERENCES run_job_queue(run_id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
  record_id TEXT NOT NULL CHECK (length(record_id) BETWEEN 1 AND 128),
  input_fingerprint TEXT NOT NULL CHECK (length(input_fingerprint) BETWEEN 1 AND 128),
  attempt_generation INTEGER NOT NULL DEFAULT 0 CHECK (attempt_generation >= 0),
  status TEXT NOT NULL CHECK (status IN ('queued', 'dispatched', 'succeeded', 'replayed', 'failed', 'stopped', 'needs_review', 'skipped')),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms >= created_at_utc_ms),
  PRIMARY KEY (run_id, record_id),
  UNIQUE (run_id, ordinal),
  CHECK (attempt_generation > 0 OR status IN ('queued', 'stopped', 'skipped'))
);
INSERT INTO run_job_queue_items_new (
  run_id, ordinal, record_id, input_fingerprint, attempt_generation, status, created_at_utc_ms,
  updated_at_utc_ms)
SELECT
  run_id, ordinal, record_id, input_fingerprint, attempt_generation, status, created_at_utc_ms,
  updated_at_utc_ms
FROM run_job_queue_items;
DROP TABLE run_job_queue_items;
DROP TABLE run_job_queue;
ALTER TABLE run_job_queue_new RENAME TO run_job_queue;
ALTER TABLE run_job_queue_items_new RENAME TO run_job_queue_items;
CREATE UNIQUE INDEX run_job_queue_one_active_field_idx ON run_job_queue(workspace_id, table_id, field_id)
  WHERE status IN ('running', 'stopping');
CREATE INDEX run_job_queue_items_claim_idx ON run_job_queue_items(run_id, status, ordinal);
CREATE TRIGGER run_job_queue_tenant_guard_insert BEFORE INSERT ON run_job_queue
WHEN NOT EXISTS (SELECT 1 FROM local_tables t WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id)
BEGIN SELECT RAISE(ABORT, 'run table tenant mismatch'); END;
CREATE TRIGGER run_job_queue_identity_immutable
BEFORE UPDATE OF workspace_id, table_id, field_id, request_fingerprint, snapshot_fingerprint, run_mode,
                 first_count, range_start, range_end, force, total_items, created_at_utc_ms ON run_job_queue
WHEN NEW.workspace_id IS NOT OLD.workspace_id OR NEW.table_id IS NOT OLD.table_id
  OR NEW.field_id IS NOT OLD.field_id OR NEW.request_fingerprint IS NOT OLD.request_fingerprint
  OR NEW.snapshot_fingerprint IS NOT OLD.snapshot_fingerprint OR NEW.run_mode IS NOT OLD.run_mode
  OR NEW.first_count IS NOT OLD.first_count OR NEW.range_start IS NOT OLD.range_start
  OR NEW.range_end IS NOT OLD.range_end OR NEW.force IS NOT OLD.force
  OR NEW.total_items IS NOT OLD.total_items OR NEW.created_at_utc_ms IS NOT OLD.created_at_utc_ms
BEGIN SELECT RAISE(ABORT, 'run identity is immutable'); END;
CREATE TRIGGER run_job_queue_status_transition_guard BEFORE UPDATE OF status ON run_job_queue
WHEN NOT (NEW.status = OLD.status
  OR (OLD.status = 'planned' AND NEW.status IN ('running', 'stopped'))
  OR (OLD.status = 'running' AND NEW.status IN ('stopping', 'stopped', 'succeeded', 'failed', 'needs_review'))
  OR (OLD.status = 'stopping' AND NEW.status IN ('stopped', 'failed', 'needs_review')))
BEGIN SELECT RAISE(ABORT, 'invalid run status transition'); END;
CREATE TRIGGER run_job_queue_item_record_guard_insert BEFORE INSERT ON run_job_queue_items
WHEN NOT EXISTS (SELECT 1 FROM run_job_queue q JOIN local_records r ON r.table_id = q.table_id
                 WHERE q.run_id = NEW.run_id AND r.id = NEW.record_id)
BEGIN SELECT RAISE(ABORT, 'run item record table mismatch'); END;
CREATE TRIGGER run_job_queue_item_identity_immutable
BEFORE UPDATE OF run_id, ordinal, record_id, input_fingerprint, created_at_utc_ms ON run_job_queue_items
WHEN NEW.run_id IS NOT OLD.run_id OR NEW.ordinal IS NOT OLD.ordinal OR NEW.record_id IS NOT OLD.record_id
  OR NEW.input_fingerprint IS NOT OLD.input_fingerprint OR NEW.created_at_utc_ms IS NOT OLD.created_at_utc_ms
BEGIN SELECT RAISE(ABORT, 'run item identity is immutable'); END;
CREATE TRIGGER run_job_queue_item_delete_guard BEFORE DELETE ON run_job_queue_items
WHEN EXISTS (SELECT 1 FROM run_job_queue q WHERE q.run_id = OLD.run_id)
BEGIN SELECT RAISE(ABORT, 'run snapshot is immutable'); END;
CREATE TRIGGER run_job_queue_item_status_transition_guard BEFORE UPDATE OF status ON run_job_queue_items
WHEN NOT (NEW.status = OLD.status
  OR (OLD.status = 'queued' AND NEW.status IN ('dispatched', 'stopped', 'skipped'))
  OR (OLD.status = 'dispatched'
      AND NEW.status IN ('succeeded', 'replayed', 'failed', 'stopped', 'needs_review', 'skipped')))
BEGIN SELECT RAISE(ABORT, 'invalid run item status transition'); END;
)sql"
