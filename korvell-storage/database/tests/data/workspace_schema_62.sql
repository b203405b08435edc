index agent_events_thread_seq_idx ON agent_events
CREATE INDEX agent_events_thread_seq_idx ON agent_events(thread_id, seq)
,index agent_permission_records_permission_event_id_unique ON agent_permission_records
CREATE UNIQUE INDEX agent_permission_records_permission_event_id_unique
  ON agent_permission_records(permission_event_id)
,index audit_events_request_idx ON audit_events
CREATE INDEX audit_events_request_idx ON audit_events(request_id)
,index audit_events_workspace_created_idx ON audit_events
CREATE INDEX audit_events_workspace_created_idx ON audit_events(workspace_id, created_at_utc_ms, sequence_id)
,index cloud_list_import_mirrors_workspace_updated_idx ON cloud_list_import_mirrors
CREATE INDEX cloud_list_import_mirrors_workspace_updated_idx
  ON cloud_list_import_mirrors(workspace_id, updated_at_utc_ms, run_id)
,index commit_list_metadata_workspace_append_seq_unique ON commit_list_metadata
CREATE UNIQUE INDEX commit_list_metadata_workspace_append_seq_unique ON commit_list_metadata(workspace_id, append_seq)
,index commit_list_metadata_workspace_durability_idx ON commit_list_metadata
CREATE INDEX commit_list_metadata_workspace_durability_idx
  ON commit_list_metadata(workspace_id, durability_tier, append_seq)
,index commit_list_metadata_workspace_kind_idx ON commit_list_metadata
CREATE INDEX commit_list_metadata_workspace_kind_idx ON commit_list_metadata(workspace_id, kind, append_seq)
,index commit_list_metadata_workspace_provider_idx ON commit_list_metadata
CREATE INDEX commit_list_metadata_workspace_provider_idx
  ON commit_list_metadata(workspace_id, provider_id, append_seq) WHERE provider_id IS NOT NULL
,index commit_table_scope_lookup_idx ON commit_table_scope
CREATE INDEX commit_table_scope_lookup_idx ON commit_table_scope(workspace_id, table_id, commit_id)
,index commits_parent_id_idx ON commits
CREATE INDEX commits_parent_id_idx ON commits(parent_id) WHERE parent_id IS NOT NULL
,index commits_project_id_idx ON commits
CREATE INDEX commits_project_id_idx ON commits(workspace_id, id)
,index commits_project_parent_idx ON commits
CREATE INDEX commits_project_parent_idx ON commits(workspace_id, parent_id) WHERE parent_id IS NOT NULL
,index commits_workspace_id_id_unique ON commits
CREATE UNIQUE INDEX commits_workspace_id_id_unique ON commits(workspace_id, id)
,index commits_workspace_list_import_job_idx ON commits
CREATE UNIQUE INDEX commits_workspace_list_import_job_idx ON commits(workspace_id, list_import_job_id)
  WHERE list_import_job_id IS NOT NULL
,index commits_workspace_short_id_uidx ON commits
CREATE UNIQUE INDEX commits_workspace_short_id_uidx ON commits(workspace_id, short_id)
,index idx_aar_provider_run_pending_fp ON agent_approval_requests
CREATE UNIQUE INDEX idx_aar_provider_run_pending_fp ON agent_approval_requests(workspace_id, preview_fingerprint)
  WHERE kind = 'provider_run' AND status = 'pending' AND preview_fingerprint IS NOT NULL
,index idx_integration_attempts_intent ON integration_attempts
CREATE INDEX idx_integration_attempts_intent ON integration_attempts(workspace_id, provider_id, intent_id)
,index idx_integration_attempts_paid_call_key ON integration_attempts
CREATE INDEX idx_integration_attempts_paid_call_key ON integration_attempts(workspace_id, paid_call_key)
,index idx_integration_idempotency_expires ON integration_idempotency_records
CREATE INDEX idx_integration_idempotency_expires ON integration_idempotency_records(expires_at)
,index idx_memories_owner ON memories
CREATE INDEX idx_memories_owner ON memories(scope, workspace_id, user_id, bot_id, instance_id)
,index kit_instances_kit ON kit_instances
CREATE INDEX kit_instances_kit ON kit_instances(kit_id)
,index kit_instances_table ON kit_instances
CREATE INDEX kit_instances_table ON kit_instances(table_id)
,index local_dedupe_keys_record_idx ON local_dedupe_keys
CREATE INDEX local_dedupe_keys_record_idx ON local_dedupe_keys(table_id, record_id)
,index local_fields_table_idx ON local_fields
CREATE INDEX local_fields_table_idx ON local_fields(table_id, position, id)
,index local_interfaces_scope_idx ON local_interfaces
CREATE INDEX local_interfaces_scope_idx ON local_interfaces(workspace_id, table_id, name)
,index local_match_keys_record_idx ON local_match_keys
CREATE INDEX local_match_keys_record_idx ON local_match_keys(table_id, record_id)
,index local_record_data_table_idx ON local_record_data
CREATE INDEX local_record_data_table_idx ON local_record_data(table_id, record_id)
,index local_records_table_idx ON local_records
CREATE INDEX local_records_table_idx ON local_records(table_id, position, id)
,index local_table_views_default_idx ON local_table_views
CREATE UNIQUE INDEX local_table_views_default_idx ON local_table_views(table_id) WHERE is_default = 1
,index local_table_views_table_idx ON local_table_views
CREATE INDEX local_table_views_table_idx ON local_table_views(table_id, name)
,index local_tables_project_idx ON local_tables
CREATE INDEX local_tables_project_idx ON local_tables(workspace_id, id)
,index local_view_columns_table_idx ON local_view_columns
CREATE INDEX local_view_columns_table_idx ON local_view_columns(table_id, view_id, position, field_id)
,index memberships_workspace_idx ON memberships
CREATE INDEX memberships_workspace_idx ON memberships(workspace_id)
,index project_commit_heads_head_idx ON project_commit_heads
CREATE INDEX project_commit_heads_head_idx ON project_commit_heads(head_commit_id)
,index provider_credential_cloud_id ON provider_credential
CREATE UNIQUE INDEX provider_credential_cloud_id ON provider_credential(cloud_credential_id)
  WHERE cloud_credential_id IS NOT NULL
,index provider_credential_default ON provider_credential
CREATE UNIQUE INDEX provider_credential_default ON provider_credential(workspace_id, provider_id) WHERE is_default = 1
,index run_job_queue_items_claim_idx ON run_job_queue_items
CREATE INDEX run_job_queue_items_claim_idx ON run_job_queue_items(run_id, status, ordinal)
,index run_job_queue_one_active_field_idx ON run_job_queue
CREATE UNIQUE INDEX run_job_queue_one_active_field_idx ON run_job_queue(workspace_id, table_id, field_id)
  WHERE status IN ('running', 'stopping')
,index sqlite_autoindex_agent_approval_requests_1 ON agent_approval_requests

,index sqlite_autoindex_agent_browser_cookies_1 ON agent_browser_cookies

,index sqlite_autoindex_agent_durable_grants_1 ON agent_durable_grants

,index sqlite_autoindex_agent_durable_grants_2 ON agent_durable_grants

,index sqlite_autoindex_agent_events_1 ON agent_events

,index sqlite_autoindex_agent_events_2 ON agent_events

,index sqlite_autoindex_agent_permission_records_1 ON agent_permission_records

,index sqlite_autoindex_agent_thread_cache_1 ON agent_thread_cache

,index sqlite_autoindex_agent_thread_trash_1 ON agent_thread_trash

,index sqlite_autoindex_agent_threads_1 ON agent_threads

,index sqlite_autoindex_agent_workspace_policy_1 ON agent_workspace_policy

,index sqlite_autoindex_branches_1 ON branches

,index sqlite_autoindex_change_requests_1 ON change_requests

,index sqlite_autoindex_cloud_list_import_mirrors_1 ON cloud_list_import_mirrors

,index sqlite_autoindex_cloud_list_import_mirrors_2 ON cloud_list_import_mirrors

,index sqlite_autoindex_cloud_list_import_mirrors_3 ON cloud_list_import_mirrors

,index sqlite_autoindex_commit_list_metadata_1 ON commit_list_metadata

,index sqlite_autoindex_commit_list_metadata_2 ON commit_list_metadata

,index sqlite_autoindex_commit_table_scope_1 ON commit_table_scope

,index sqlite_autoindex_commits_1 ON commits

,index sqlite_autoindex_custom_http_key_origin_1 ON custom_http_key_origin

,index sqlite_autoindex_custom_http_method_descriptions_1 ON custom_http_method_descriptions

,index sqlite_autoindex_custom_http_methods_1 ON custom_http_methods

,index sqlite_autoindex_integration_attempts_1 ON integration_attempts

,index sqlite_autoindex_integration_entitlement_policy_1 ON integration_entitlement_policy

,index sqlite_autoindex_integration_idempotency_records_1 ON integration_idempotency_records

,index sqlite_autoindex_kit_instance_fields_1 ON kit_instance_fields

,index sqlite_autoindex_kit_instance_fields_2 ON kit_instance_fields

,index sqlite_autoindex_kit_instances_1 ON kit_instances

,index sqlite_autoindex_kits_1 ON kits

,index sqlite_autoindex_local_fields_1 ON local_fields

,index sqlite_autoindex_local_fields_2 ON local_fields

,index sqlite_autoindex_local_fields_3 ON local_fields

,index sqlite_autoindex_local_interfaces_1 ON local_interfaces

,index sqlite_autoindex_local_record_data_1 ON local_record_data

,index sqlite_autoindex_local_records_1 ON local_records

,index sqlite_autoindex_local_records_2 ON local_records

,index sqlite_autoindex_local_records_3 ON local_records

,index sqlite_autoindex_local_search_field_slots_2 ON local_search_field_slots

,index sqlite_autoindex_local_table_dedupe_1 ON local_table_dedupe

,index sqlite_autoindex_local_table_stats_1 ON local_table_stats

,index sqlite_autoindex_local_table_views_1 ON local_table_views

,index sqlite_autoindex_local_tables_1 ON local_tables

,index sqlite_autoindex_local_view_columns_1 ON local_view_columns

,index sqlite_autoindex_memberships_1 ON memberships

,index sqlite_autoindex_memories_1 ON memories

,index sqlite_autoindex_project_commit_heads_1 ON project_commit_heads

,index sqlite_autoindex_provider_credential_1 ON provider_credential

,index sqlite_autoindex_provider_credential_2 ON provider_credential

,index sqlite_autoindex_provider_credentials_1 ON provider_credentials

,index sqlite_autoindex_run_job_queue_1 ON run_job_queue

,index sqlite_autoindex_run_job_queue_items_1 ON run_job_queue_items

,index sqlite_autoindex_run_job_queue_items_2 ON run_job_queue_items

,index sqlite_autoindex_storage_metadata_1 ON storage_metadata

,index sqlite_autoindex_sync_apply_receipt_parents_1 ON sync_apply_receipt_parents

,index sqlite_autoindex_sync_apply_receipts_1 ON sync_apply_receipts

,index sqlite_autoindex_sync_outbox_1 ON sync_outbox

,index sqlite_autoindex_sync_pull_cursors_1 ON sync_pull_cursors

,index sqlite_autoindex_sync_workspace_state_1 ON sync_workspace_state

,index sqlite_autoindex_table_auto_run_batches_1 ON table_auto_run_batches

,index sqlite_autoindex_table_auto_run_grants_1 ON table_auto_run_grants

,index sqlite_autoindex_users_1 ON users

,index sqlite_autoindex_vc_snapshot_chunks_1 ON vc_snapshot_chunks

,index sqlite_autoindex_vc_snapshot_manifests_1 ON vc_snapshot_manifests

,index sqlite_autoindex_vc_snapshot_pins_1 ON vc_snapshot_pins

,index sqlite_autoindex_workspaces_1 ON workspaces

,index sync_apply_receipts_operation_idx ON sync_apply_receipts
CREATE INDEX sync_apply_receipts_operation_idx ON sync_apply_receipts(cloud_operation_id)
,index sync_outbox_idempotency_key_unique ON sync_outbox
CREATE UNIQUE INDEX sync_outbox_idempotency_key_unique ON sync_outbox(idempotency_key)
,index sync_outbox_pending_idx ON sync_outbox
CREATE INDEX sync_outbox_pending_idx ON sync_outbox(workspace_id, push_state, created_at_utc_ms)
  WHERE push_state IN ('pending', 'failed')
,index sync_outbox_unacked_table_idx ON sync_outbox
CREATE INDEX sync_outbox_unacked_table_idx ON sync_outbox(json_extract(payload_json, '$.table_id'))
  WHERE push_state IN ('pending', 'failed', 'inflight')
,index table_auto_run_batches_open_idx ON table_auto_run_batches
CREATE INDEX table_auto_run_batches_open_idx ON table_auto_run_batches(table_id, state)
,index table_auto_run_events_batch_idx ON table_auto_run_events
CREATE INDEX table_auto_run_events_batch_idx ON table_auto_run_events(table_id, batch_id, field_id)
,index table_row_links_target_idx ON table_row_links
CREATE INDEX table_row_links_target_idx ON table_row_links(target_table_id, target_record_id)
,index users_identity_sub_uidx ON users
CREATE UNIQUE INDEX users_identity_sub_uidx ON users(identity_sub) WHERE identity_sub IS NOT NULL
,index vc_snapshot_manifests_commit_idx ON vc_snapshot_manifests
CREATE INDEX vc_snapshot_manifests_commit_idx ON vc_snapshot_manifests(workspace_id, commit_id)
,index vc_snapshot_manifests_table_idx ON vc_snapshot_manifests
CREATE INDEX vc_snapshot_manifests_table_idx ON vc_snapshot_manifests(workspace_id, table_id, created_at_utc_ms)
,table agent_approval_requests ON agent_approval_requests
CREATE TABLE agent_approval_requests (
  id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  thread_id TEXT,
  requester_actor TEXT NOT NULL,
  tool_key TEXT NOT NULL,
  capability TEXT NOT NULL,
  summary TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('pending', 'approved', 'denied')),
  decided_by TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  decided_at_utc_ms INTEGER
, kind TEXT NOT NULL DEFAULT 'agent_request', preview_fingerprint TEXT)
,table agent_browser_cookies ON agent_browser_cookies
CREATE TABLE agent_browser_cookies (
  workspace_id TEXT NOT NULL,
  member TEXT NOT NULL CHECK (length(CAST(member AS BLOB)) <= 256),
  cookies_json TEXT NOT NULL CHECK (length(CAST(cookies_json AS BLOB)) BETWEEN 2 AND 1048576),
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, member)
)
,table agent_durable_grants ON agent_durable_grants
CREATE TABLE agent_durable_grants (
  id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  actor TEXT NOT NULL,
  tool_key TEXT NOT NULL,
  table_id TEXT NOT NULL DEFAULT '',
  capability TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  revoked_at_utc_ms INTEGER,
  UNIQUE (workspace_id, actor, tool_key, table_id)
)
,table agent_events ON agent_events
CREATE TABLE agent_events (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES agent_threads(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL CHECK (seq >= 0),
  kind TEXT NOT NULL CHECK (kind IN ('text', 'tool', 'permission', 'error', 'status', 'diagnostic')),
  role TEXT CHECK (role IS NULL OR role IN ('user', 'assistant', 'system')),
  content_json TEXT NOT NULL CHECK (length(content_json) <= 65536),
  provider_event_id TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  UNIQUE (thread_id, seq)
)
,table agent_permission_records ON agent_permission_records
CREATE TABLE "agent_permission_records" (
  id TEXT NOT NULL PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES agent_threads(id) ON DELETE CASCADE,
  permission_event_id TEXT NOT NULL REFERENCES agent_events(id) ON DELETE CASCADE,
  workspace_id TEXT NOT NULL,
  provider_kind TEXT NOT NULL CONSTRAINT agent_permission_records_provider_kind_check
    CHECK (provider_kind IN ('claude_code', 'codex', 'cursor', 'gemini', 'github_copilot', 'grok', 'antigravity')),
  capability TEXT NOT NULL,
  target_resource_json TEXT NOT NULL CONSTRAINT agent_permission_records_target_resource_json_check
    CHECK (length(target_resource_json) <= 4096),
  request_summary TEXT NOT NULL CONSTRAINT agent_permission_records_request_summary_check
    CHECK (length(request_summary) <= 2048),
  policy TEXT NOT NULL,
  decision TEXT NOT NULL CONSTRAINT agent_permission_records_decision_check
    CHECK (decision IN ('pending', 'approved', 'denied', 'cancelled')),
  actor TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  decided_at_utc_ms INTEGER
, resume_session_grant INTEGER NOT NULL DEFAULT 0
  CHECK (resume_session_grant IN (0, 1) AND (resume_session_grant = 0 OR decision = 'approved')))
,table agent_thread_cache ON agent_thread_cache
CREATE TABLE agent_thread_cache (
  thread_id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  title TEXT NOT NULL,
  last_preview TEXT NOT NULL,
  head_commit_id TEXT,
  updated_at_utc_ms INTEGER NOT NULL
)
,table agent_thread_trash ON agent_thread_trash
CREATE TABLE agent_thread_trash (
  thread_id TEXT NOT NULL PRIMARY KEY REFERENCES agent_threads(id) ON DELETE CASCADE,
  trashed_at_utc_ms INTEGER NOT NULL
)
,table agent_threads ON agent_threads
CREATE TABLE "agent_threads" (
  id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  provider_kind TEXT NOT NULL CONSTRAINT agent_threads_provider_kind_check
    CHECK (provider_kind IN ('claude_code', 'codex', 'cursor', 'gemini', 'github_copilot', 'grok', 'antigravity')),
  provider_session_id TEXT,
  title TEXT NOT NULL CONSTRAINT agent_threads_title_check CHECK (length(title) BETWEEN 1 AND 80),
  status TEXT NOT NULL CONSTRAINT agent_threads_status_check CHECK (status IN ('active', 'stopped', 'failed')),
  config_json TEXT NOT NULL CONSTRAINT agent_threads_config_json_check CHECK (length(config_json) <= 8192),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
)
,table agent_workspace_policy ON agent_workspace_policy
CREATE TABLE agent_workspace_policy (
  workspace_id TEXT NOT NULL PRIMARY KEY,
  policy_json TEXT NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  updated_by TEXT NOT NULL
)
,table audit_events ON audit_events
CREATE TABLE audit_events (
  sequence_id INTEGER PRIMARY KEY AUTOINCREMENT,
  actor_id TEXT NOT NULL,
  workspace_id TEXT NOT NULL,
  capability_json TEXT NOT NULL,
  action_json TEXT NOT NULL,
  object_ids_json TEXT NOT NULL,
  egress_fields_json TEXT NOT NULL,
  approval_id TEXT,
  decision_json TEXT NOT NULL,
  request_id TEXT NOT NULL,
  commit_id TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  redacted_metadata_json TEXT NOT NULL
)
,table branches ON branches
CREATE TABLE "branches" (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  name TEXT NOT NULL,
  head_commit_id TEXT NOT NULL REFERENCES commits(id)
)
,table change_requests ON change_requests
CREATE TABLE "change_requests" (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  source_branch_id TEXT NOT NULL REFERENCES branches(id),
  target_branch_id TEXT NOT NULL REFERENCES branches(id),
  base_commit_id TEXT NOT NULL REFERENCES commits(id),
  head_commit_id TEXT NOT NULL REFERENCES commits(id),
  title TEXT NOT NULL,
  status_json TEXT NOT NULL
)
,table cloud_list_import_mirrors ON cloud_list_import_mirrors
CREATE TABLE "cloud_list_import_mirrors" (
  run_id TEXT PRIMARY KEY CHECK (length(run_id) BETWEEN 1 AND 64),
  list_import_job_id TEXT NOT NULL UNIQUE CHECK (length(list_import_job_id) BETWEEN 1 AND 64),
  intent_id TEXT NOT NULL CHECK (length(intent_id) BETWEEN 1 AND 64),
  subject_id TEXT NOT NULL CHECK (length(subject_id) BETWEEN 1 AND 64),
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE
    CHECK (length(workspace_id) BETWEEN 1 AND 64),
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE CHECK (length(table_id) BETWEEN 1 AND 64),
  provider_id TEXT NOT NULL CHECK (length(provider_id) BETWEEN 1 AND 64),
  operation TEXT NOT NULL CHECK (length(operation) BETWEEN 1 AND 64),
  request_fingerprint TEXT NOT NULL
    CHECK (length(request_fingerprint) = 67 AND substr(request_fingerprint, 1, 3) = 'fp_'
           AND substr(request_fingerprint, 4) NOT GLOB '*[^0-9a-f]*'),
  mappings_json TEXT NOT NULL
    CHECK (json_valid(mappings_json) AND json_type(mappings_json) = 'array' AND length(mappings_json) <= 16384),
  origin_field_id TEXT NOT NULL CHECK (length(origin_field_id) BETWEEN 1 AND 64),
  job_json TEXT NOT NULL
    CHECK (json_valid(job_json) AND json_type(job_json) = 'object' AND length(job_json) <= 8192),
  after_page INTEGER NOT NULL CHECK (after_page >= 0),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms >= created_at_utc_ms),
  UNIQUE (subject_id, workspace_id, table_id, provider_id, operation, request_fingerprint)
)
,table commit_list_metadata ON commit_list_metadata
CREATE TABLE "commit_list_metadata" (
  commit_id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  append_seq INTEGER NOT NULL CHECK (append_seq > 0),
  kind TEXT NOT NULL,
  provider_id TEXT,
  durability_tier TEXT NOT NULL CHECK (durability_tier IN ('primary', 'minor', 'machinery', 'ephemeral')),
  UNIQUE (workspace_id, commit_id),
  FOREIGN KEY (workspace_id, commit_id) REFERENCES commits(workspace_id, id) ON DELETE CASCADE
)
,table commit_table_scope ON commit_table_scope
CREATE TABLE commit_table_scope (
  workspace_id TEXT NOT NULL,
  commit_id TEXT NOT NULL,
  table_id TEXT NOT NULL,
  PRIMARY KEY (commit_id, table_id),
  FOREIGN KEY (workspace_id, commit_id) REFERENCES commit_list_metadata(workspace_id, commit_id) ON DELETE CASCADE
)
,table commits ON commits
CREATE TABLE commits (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  parent_id TEXT REFERENCES commits(id),
  actor_id TEXT NOT NULL,
  message TEXT NOT NULL,
  changed_object_ids_json TEXT NOT NULL,
  snapshot_ref TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  schema_version INTEGER NOT NULL,
  source_json TEXT NOT NULL
, kind_json TEXT NOT NULL DEFAULT '"manual_edit_batch"', scope_json TEXT NOT NULL
  DEFAULT '{"table_ids":["legacy"],"field_ids":[],"record_sample_ids":[],"job_id":null,"provider_id":null}', summary_json TEXT NOT NULL
  DEFAULT '{"rows_added":0,"rows_updated":0,"rows_deleted":0,"fields_added":0,"fields_updated":0,"cells_updated":0,"external_calls":0,"note":"legacy commit"}', short_id TEXT, list_import_job_id TEXT)
,table custom_http_key_origin ON custom_http_key_origin
CREATE TABLE custom_http_key_origin (
  credential_id TEXT NOT NULL PRIMARY KEY REFERENCES provider_credential(id) ON DELETE CASCADE,
  origin TEXT NOT NULL CHECK (length(CAST(origin AS BLOB)) BETWEEN 1 AND 2048)
)
,table custom_http_method_descriptions ON custom_http_method_descriptions
CREATE TABLE custom_http_method_descriptions (
  workspace_id TEXT NOT NULL,
  method_id TEXT NOT NULL,
  description TEXT NOT NULL CHECK (length(CAST(description AS BLOB)) BETWEEN 1 AND 500),
  PRIMARY KEY (workspace_id, method_id),
  FOREIGN KEY (workspace_id, method_id) REFERENCES custom_http_methods(workspace_id, method_id) ON DELETE CASCADE
)
,table custom_http_methods ON custom_http_methods
CREATE TABLE custom_http_methods (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE
    CHECK (length(workspace_id) BETWEEN 1 AND 128),
  method_id TEXT NOT NULL CHECK (length(method_id) BETWEEN 1 AND 128),
  label TEXT NOT NULL CHECK (length(CAST(label AS BLOB)) BETWEEN 1 AND 80),
  config_json TEXT NOT NULL CHECK (json_valid(config_json) AND length(CAST(config_json AS BLOB)) <= 32768),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms >= created_at_utc_ms),
  PRIMARY KEY (workspace_id, method_id)
)
,table integration_attempts ON integration_attempts
CREATE TABLE integration_attempts (
  id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  provider_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  intent_id TEXT NOT NULL,
  paid_call_key TEXT,
  status TEXT NOT NULL,
  error_class TEXT,
  created_at INTEGER NOT NULL,
  dispatched_at INTEGER,
  finalized_at INTEGER
)
,table integration_entitlement_policy ON integration_entitlement_policy
CREATE TABLE integration_entitlement_policy (
  workspace_id TEXT NOT NULL PRIMARY KEY,
  policy_json TEXT NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  updated_by TEXT NOT NULL
)
,table integration_idempotency_records ON integration_idempotency_records
CREATE TABLE integration_idempotency_records (
  workspace_id TEXT NOT NULL,
  provider_id TEXT NOT NULL,
  intent_id TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  status TEXT NOT NULL CONSTRAINT integration_idempotency_records_status_check
    CHECK (status IN ('pending', 'succeeded', 'failed', 'needs_review')),
  http_status INTEGER,
  response_json TEXT,
  locked_at INTEGER NOT NULL,
  finalized_at INTEGER,
  expires_at INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, provider_id, intent_id)
)
,table kit_instance_fields ON kit_instance_fields
CREATE TABLE kit_instance_fields (
  field_id TEXT NOT NULL PRIMARY KEY REFERENCES local_fields(id) ON DELETE CASCADE,
  instance_id TEXT NOT NULL REFERENCES kit_instances(id) ON DELETE CASCADE,
  step_id TEXT NOT NULL,
  UNIQUE (instance_id, step_id)
)
,table kit_instances ON kit_instances
CREATE TABLE kit_instances (
  id TEXT NOT NULL PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  kit_id TEXT NOT NULL,
  kit_version INTEGER NOT NULL CHECK (kit_version >= 1),
  mapping_json TEXT NOT NULL CHECK (length(CAST(mapping_json AS BLOB)) <= 16384),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
)
,table kits ON kits
CREATE TABLE kits (
  workspace_id TEXT NOT NULL,
  id TEXT NOT NULL,
  name TEXT NOT NULL CHECK (length(CAST(name AS BLOB)) BETWEEN 1 AND 80),
  description TEXT NOT NULL DEFAULT '' CHECK (length(CAST(description AS BLOB)) <= 500),
  version INTEGER NOT NULL CHECK (version >= 1),
  definition_json TEXT NOT NULL CHECK (length(CAST(definition_json AS BLOB)) <= 262144),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, id)
)
,table local_dedupe_dirty ON local_dedupe_dirty
CREATE TABLE local_dedupe_dirty (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  record_id TEXT NOT NULL,
  PRIMARY KEY (table_id, record_id)
) WITHOUT ROWID
,table local_dedupe_keys ON local_dedupe_keys
CREATE TABLE local_dedupe_keys (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  dedupe_key TEXT NOT NULL,
  record_id TEXT NOT NULL,
  PRIMARY KEY (table_id, dedupe_key, record_id)
) WITHOUT ROWID
,table local_fields ON local_fields
CREATE TABLE local_fields (
  id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  label TEXT NOT NULL,
  field_type_json TEXT NOT NULL,
  formula_json TEXT,
  position INTEGER NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  UNIQUE (table_id, id),
  UNIQUE (table_id, key)
)
,table local_interfaces ON local_interfaces
CREATE TABLE local_interfaces (
  id TEXT NOT NULL,
  workspace_id TEXT NOT NULL,
  table_id TEXT REFERENCES local_tables(id) ON DELETE CASCADE,
  container_id TEXT,
  name TEXT NOT NULL,
  definition_json TEXT NOT NULL CONSTRAINT local_interfaces_definition_json_check CHECK (json_valid(definition_json)),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, id)
)
,table local_match_dirty ON local_match_dirty
CREATE TABLE local_match_dirty (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  record_id TEXT NOT NULL,
  PRIMARY KEY (table_id, record_id)
) WITHOUT ROWID
,table local_match_fields ON local_match_fields
CREATE TABLE local_match_fields (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL,
  indexed_type TEXT,
  PRIMARY KEY (table_id, field_id)
) WITHOUT ROWID
,table local_match_keys ON local_match_keys
CREATE TABLE local_match_keys (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL,
  match_key TEXT NOT NULL,
  record_id TEXT NOT NULL,
  PRIMARY KEY (table_id, field_id, match_key, record_id)
) WITHOUT ROWID
,table local_record_data ON local_record_data
CREATE TABLE local_record_data (
  record_id TEXT NOT NULL PRIMARY KEY REFERENCES local_records(id) ON DELETE CASCADE,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  fields BLOB NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
)
,table local_records ON local_records
CREATE TABLE "local_records" (
  id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  position INTEGER NOT NULL CHECK (position >= 0),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  UNIQUE (table_id, id),
  UNIQUE (table_id, position)
)
,table local_search_cells_fts ON local_search_cells_fts
CREATE VIRTUAL TABLE local_search_cells_fts USING fts5(
  v, content='', tokenize='trigram', detail=none, columnsize=0)
,table local_search_cells_fts_config ON local_search_cells_fts_config
CREATE TABLE 'local_search_cells_fts_config'(k PRIMARY KEY, v) WITHOUT ROWID
,table local_search_cells_fts_data ON local_search_cells_fts_data
CREATE TABLE 'local_search_cells_fts_data'(id INTEGER PRIMARY KEY, block BLOB)
,table local_search_cells_fts_idx ON local_search_cells_fts_idx
CREATE TABLE 'local_search_cells_fts_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID
,table local_search_cells_vocab ON local_search_cells_vocab
CREATE VIRTUAL TABLE local_search_cells_vocab USING fts5vocab(local_search_cells_fts, 'row')
,table local_search_field_slots ON local_search_field_slots
CREATE TABLE local_search_field_slots (
  table_id TEXT NOT NULL,
  field_id TEXT NOT NULL,
  slot INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 1023),
  path TEXT GENERATED ALWAYS AS ('$."' || field_id || '"') VIRTUAL,
  PRIMARY KEY (table_id, field_id),
  UNIQUE (table_id, slot)
) WITHOUT ROWID
,table local_search_uncapped ON local_search_uncapped
CREATE TABLE local_search_uncapped (
  id INTEGER NOT NULL PRIMARY KEY
)
,table local_search_unskipped ON local_search_unskipped
CREATE TABLE local_search_unskipped (
  id INTEGER NOT NULL PRIMARY KEY
)
,table local_search_write_owner ON local_search_write_owner
CREATE TABLE local_search_write_owner (
  id INTEGER PRIMARY KEY CHECK (id = 1)
)
,table local_table_dedupe ON local_table_dedupe
CREATE TABLE local_table_dedupe (
  table_id TEXT NOT NULL PRIMARY KEY REFERENCES local_tables(id) ON DELETE CASCADE,
  dedupe_json TEXT NOT NULL CHECK (length(dedupe_json) BETWEEN 2 AND 4096),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  indexed_spec TEXT
)
,table local_table_stats ON local_table_stats
CREATE TABLE local_table_stats (
  table_id TEXT PRIMARY KEY REFERENCES local_tables(id) ON DELETE CASCADE,
  record_count INTEGER NOT NULL CHECK (record_count >= 0),
  next_position INTEGER NOT NULL CHECK (next_position >= 0),
  updated_at_utc_ms INTEGER NOT NULL
)
,table local_table_views ON local_table_views
CREATE TABLE local_table_views (
  id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  is_default INTEGER NOT NULL CHECK (is_default IN (0, 1)),
  filter_json TEXT NOT NULL CHECK (json_valid(filter_json)),
  sort_json TEXT NOT NULL CHECK (json_valid(sort_json)),
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
)
,table local_tables ON local_tables
CREATE TABLE local_tables (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  name TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
)
,table local_view_columns ON local_view_columns
CREATE TABLE "local_view_columns" (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  view_id TEXT NOT NULL,
  field_id TEXT NOT NULL,
  width_px INTEGER NOT NULL,
  visible INTEGER NOT NULL,
  position INTEGER NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (table_id, view_id, field_id),
  FOREIGN KEY (table_id, field_id) REFERENCES local_fields(table_id, id) ON DELETE CASCADE
)
,table memberships ON memberships
CREATE TABLE memberships (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  role TEXT NOT NULL CONSTRAINT memberships_role_check
    CHECK (role IN ('owner', 'admin', 'editor', 'viewer', 'agent', 'client')),
  PRIMARY KEY (user_id, workspace_id)
)
,table memories ON memories
CREATE TABLE memories (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE CHECK (length(id) = 36 AND substr(id, 1, 4) = 'mem_'),
  instance_id TEXT NOT NULL,
  scope TEXT NOT NULL CHECK (scope IN ('instance', 'workspace', 'user', 'bot')),
  workspace_id TEXT NOT NULL DEFAULT '',
  user_id TEXT NOT NULL DEFAULT '',
  bot_id TEXT NOT NULL DEFAULT '',
  subject_kind TEXT NOT NULL CHECK (subject_kind IN ('general', 'integration', 'table', 'workflow', 'skill')),
  subject_id TEXT NOT NULL DEFAULT '',
  subject_method TEXT NOT NULL DEFAULT '',
  key TEXT NOT NULL CHECK (length(CAST(key AS BLOB)) BETWEEN 1 AND 64),
  value TEXT NOT NULL CHECK (length(CAST(value AS BLOB)) BETWEEN 1 AND 1024),
  source TEXT NOT NULL CHECK (source IN ('user', 'agent', 'observed')),
  confirmed INTEGER NOT NULL CHECK (confirmed IN (0, 1)),
  pinned INTEGER NOT NULL DEFAULT 0 CHECK (pinned IN (0, 1)),
  enforced INTEGER NOT NULL DEFAULT 0 CHECK (enforced IN (0, 1)),
  updated_at_utc_ms INTEGER NOT NULL
)
,table memories_fts ON memories_fts
CREATE VIRTUAL TABLE memories_fts USING fts5(
  key, value, content='memories', content_rowid='seq', tokenize='unicode61 remove_diacritics 2')
,table memories_fts_config ON memories_fts_config
CREATE TABLE 'memories_fts_config'(k PRIMARY KEY, v) WITHOUT ROWID
,table memories_fts_data ON memories_fts_data
CREATE TABLE 'memories_fts_data'(id INTEGER PRIMARY KEY, block BLOB)
,table memories_fts_docsize ON memories_fts_docsize
CREATE TABLE 'memories_fts_docsize'(id INTEGER PRIMARY KEY, sz BLOB)
,table memories_fts_idx ON memories_fts_idx
CREATE TABLE 'memories_fts_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID
,table project_commit_heads ON project_commit_heads
CREATE TABLE project_commit_heads (
  workspace_id TEXT PRIMARY KEY,
  head_commit_id TEXT NOT NULL REFERENCES commits(id),
  updated_at_utc_ms INTEGER NOT NULL
)
,table provider_credential ON provider_credential
CREATE TABLE provider_credential (
  id TEXT NOT NULL PRIMARY KEY
    CHECK (length(CAST(id AS BLOB)) BETWEEN 1 AND 128 AND id NOT GLOB '*[^A-Za-z0-9_-]*'),
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  provider_id TEXT NOT NULL
    CHECK (length(CAST(provider_id AS BLOB)) BETWEEN 1 AND 128 AND provider_id NOT GLOB '*[^A-Za-z0-9_-]*'),
  name TEXT NOT NULL CHECK (length(trim(name, ' ')) > 0 AND length(CAST(name AS BLOB)) <= 80),
  secret_nonce BLOB NOT NULL CHECK (length(secret_nonce) = 12),
  secret_ciphertext BLOB NOT NULL CHECK (length(secret_ciphertext) BETWEEN 16 AND 4112),
  envelope_version INTEGER NOT NULL DEFAULT 1 CHECK (envelope_version = 1),
  is_default INTEGER NOT NULL DEFAULT 0 CHECK (is_default IN (0, 1)),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms >= 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms >= created_at_utc_ms), cloud_credential_id TEXT
  CHECK (cloud_credential_id IS NULL OR (length(CAST(cloud_credential_id AS BLOB)) BETWEEN 1 AND 128
         AND cloud_credential_id NOT GLOB '*[^A-Za-z0-9_-]*')),
  UNIQUE (workspace_id, provider_id, name)
)
,table provider_credentials ON provider_credentials
CREATE TABLE provider_credentials (
  provider_id TEXT NOT NULL PRIMARY KEY,
  key_ciphertext TEXT NOT NULL,
  created_at INTEGER NOT NULL
)
,table run_job_queue ON run_job_queue
CREATE TABLE "run_job_queue" (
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
)
,table run_job_queue_items ON run_job_queue_items
CREATE TABLE "run_job_queue_items" (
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
)
,table sqlite_sequence ON sqlite_sequence
CREATE TABLE sqlite_sequence(name,seq)
,table sqlite_stat1 ON sqlite_stat1
CREATE TABLE sqlite_stat1(tbl,idx,stat)
,table sqlite_stat4 ON sqlite_stat4
CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)
,table storage_metadata ON storage_metadata
CREATE TABLE storage_metadata (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
)
,table sync_apply_receipt_parents ON sync_apply_receipt_parents
CREATE TABLE sync_apply_receipt_parents (
  idempotency_key TEXT NOT NULL PRIMARY KEY REFERENCES sync_apply_receipts(idempotency_key) ON DELETE CASCADE,
  parent_commit_id TEXT
)
,table sync_apply_receipts ON sync_apply_receipts
CREATE TABLE sync_apply_receipts (
  idempotency_key TEXT NOT NULL PRIMARY KEY,
  cloud_operation_id TEXT NOT NULL,
  local_commit_id TEXT,
  applied_at_utc_ms INTEGER NOT NULL
)
,table sync_outbox ON sync_outbox
CREATE TABLE sync_outbox (
  id TEXT NOT NULL PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  payload_json TEXT NOT NULL CONSTRAINT sync_outbox_payload_json_check CHECK (json_valid(payload_json)),
  local_commit_id TEXT,
  created_at_utc_ms INTEGER NOT NULL,
  push_state TEXT NOT NULL CONSTRAINT sync_outbox_push_state_check
    CHECK (push_state IN ('pending', 'inflight', 'acked', 'failed')),
  push_attempts INTEGER NOT NULL DEFAULT 0,
  last_error_redacted TEXT,
  cloud_operation_id TEXT
)
,table sync_pull_cursors ON sync_pull_cursors
CREATE TABLE sync_pull_cursors (
  workspace_id TEXT NOT NULL PRIMARY KEY,
  last_cloud_operation_id TEXT NOT NULL,
  updated_at_utc_ms INTEGER NOT NULL
)
,table sync_workspace_state ON sync_workspace_state
CREATE TABLE sync_workspace_state (
  workspace_id TEXT NOT NULL PRIMARY KEY,
  data_mode TEXT NOT NULL CONSTRAINT sync_workspace_state_data_mode_check
    CHECK (data_mode IN ('local_only', 'cloud_primary', 'local_cache')),
  cloud_head_operation_id TEXT,
  last_sync_at_utc_ms INTEGER,
  pending_conflicts INTEGER NOT NULL DEFAULT 0
)
,table table_auto_run_batches ON table_auto_run_batches
CREATE TABLE table_auto_run_batches (
  batch_id TEXT PRIMARY KEY CHECK (length(batch_id) BETWEEN 1 AND 160),
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL CHECK (length(field_id) BETWEEN 1 AND 128),
  generation INTEGER NOT NULL CHECK (generation >= 0),
  source TEXT NOT NULL
    CHECK (source = 'grant' OR (substr(source, 1, 7) = 'import:' AND length(source) BETWEEN 8 AND 135)),
  record_ids_json TEXT NOT NULL
    CHECK (json_valid(record_ids_json) AND json_type(record_ids_json) = 'array'
           AND json_array_length(record_ids_json) BETWEEN 1 AND 100),
  state TEXT NOT NULL CHECK (state IN ('pending', 'dispatched', 'accepted', 'skipped', 'refused', 'stopped')),
  refusal_reason TEXT CHECK (refusal_reason IS NULL OR length(refusal_reason) BETWEEN 1 AND 64),
  run_id TEXT CHECK (run_id IS NULL OR length(run_id) BETWEEN 1 AND 128),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  updated_at_utc_ms INTEGER NOT NULL CHECK (updated_at_utc_ms > 0),
  CHECK ((state = 'refused') = (refusal_reason IS NOT NULL)),
  CHECK (state != 'dispatched' OR run_id IS NOT NULL)
)
,table table_auto_run_events ON table_auto_run_events
CREATE TABLE table_auto_run_events (
  table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL CHECK (length(field_id) BETWEEN 1 AND 128),
  record_id TEXT NOT NULL CHECK (length(record_id) BETWEEN 1 AND 128),
  generation INTEGER NOT NULL CHECK (generation >= 0),
  source TEXT NOT NULL
    CHECK (source = 'grant' OR (substr(source, 1, 7) = 'import:' AND length(source) BETWEEN 8 AND 135)),
  batch_id TEXT CHECK (batch_id IS NULL OR length(batch_id) BETWEEN 1 AND 160),
  created_at_utc_ms INTEGER NOT NULL CHECK (created_at_utc_ms > 0),
  PRIMARY KEY (table_id, field_id, record_id)
) WITHOUT ROWID
,table table_auto_run_grants ON table_auto_run_grants
CREATE TABLE "table_auto_run_grants" (
  table_id TEXT PRIMARY KEY REFERENCES local_tables(id) ON DELETE CASCADE CHECK (length(table_id) BETWEEN 1 AND 128),
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE
    CHECK (length(workspace_id) BETWEEN 1 AND 128),
  grant_id TEXT NOT NULL CHECK (length(grant_id) BETWEEN 1 AND 128),
  generation INTEGER NOT NULL CHECK (generation >= 1),
  view_id TEXT NOT NULL CHECK (length(view_id) BETWEEN 1 AND 64),
  field_ids_json TEXT NOT NULL
    CHECK (json_valid(field_ids_json) AND json_type(field_ids_json) = 'array'
           AND json_array_length(field_ids_json) BETWEEN 0 AND 60),
  max_rows_per_batch INTEGER NOT NULL CHECK (max_rows_per_batch BETWEEN 1 AND 100),
  max_credits_per_batch INTEGER NOT NULL CHECK (max_credits_per_batch BETWEEN 0 AND 10000000),
  max_rows_per_day INTEGER NOT NULL CHECK (max_rows_per_day BETWEEN max_rows_per_batch AND 1000000),
  max_credits_per_day INTEGER NOT NULL CHECK (max_credits_per_day BETWEEN max_credits_per_batch AND 100000000),
  expires_at_utc_ms INTEGER NOT NULL CHECK (expires_at_utc_ms > 0),
  state TEXT NOT NULL CHECK (state IN ('active', 'disabled', 'expired', 'backlog_exceeded',
                                       'configuration_changed', 'paused_until_reset', 'refused')),
  refusal_reason TEXT CHECK (refusal_reason IS NULL OR length(refusal_reason) BETWEEN 1 AND 64),
  view_filter_hash TEXT NOT NULL CHECK (length(view_filter_hash) = 64),
  field_config_hashes_json TEXT NOT NULL
    CHECK (json_valid(field_config_hashes_json) AND json_type(field_config_hashes_json) = 'object'),
  pending_event_count INTEGER NOT NULL DEFAULT 0 CHECK (pending_event_count BETWEEN 0 AND 10000),
  rows_today INTEGER NOT NULL DEFAULT 0 CHECK (rows_today >= 0),
  reservation_day INTEGER NOT NULL DEFAULT 0 CHECK (reservation_day >= 0),
  enabled_by TEXT NOT NULL CHECK (length(enabled_by) BETWEEN 1 AND 128),
  enabled_at_utc_ms INTEGER NOT NULL CHECK (enabled_at_utc_ms > 0),
  CHECK ((state = 'refused') = (refusal_reason IS NOT NULL))
)
,table table_row_links ON table_row_links
CREATE TABLE table_row_links (
  workspace_id TEXT NOT NULL,
  source_table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  source_field_id TEXT NOT NULL,
  source_record_id TEXT NOT NULL,
  item_key TEXT NOT NULL CHECK (length(item_key) <= 512),
  target_table_id TEXT NOT NULL REFERENCES local_tables(id) ON DELETE CASCADE,
  target_record_id TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (source_field_id, source_record_id, item_key)
) WITHOUT ROWID
,table users ON users
CREATE TABLE users (
  id TEXT NOT NULL PRIMARY KEY,
  display_name TEXT NOT NULL,
  identity_sub TEXT,
  created_at_utc_ms INTEGER NOT NULL
)
,table vc_snapshot_chunks ON vc_snapshot_chunks
CREATE TABLE "vc_snapshot_chunks" (
  workspace_id TEXT NOT NULL,
  chunk_hash TEXT NOT NULL,
  ciphertext BLOB NOT NULL,
  nonce BLOB NOT NULL CHECK (length(nonce) = 12),
  plaintext_size INTEGER NOT NULL CHECK (plaintext_size >= 0),
  compression TEXT NOT NULL CHECK (compression IN ('plain', 'zstd')),
  table_id TEXT NOT NULL,
  created_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, chunk_hash)
)
,table vc_snapshot_manifests ON vc_snapshot_manifests
CREATE TABLE vc_snapshot_manifests (
  workspace_id TEXT NOT NULL,
  manifest_id TEXT NOT NULL,
  commit_id TEXT NOT NULL,
  table_id TEXT NOT NULL,
  manifest_hash TEXT NOT NULL,
  manifest_json TEXT NOT NULL,
  row_count INTEGER NOT NULL CHECK (row_count >= 0),
  field_count INTEGER NOT NULL CHECK (field_count >= 0),
  created_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, manifest_id)
)
,table vc_snapshot_pins ON vc_snapshot_pins
CREATE TABLE vc_snapshot_pins (
  workspace_id TEXT NOT NULL,
  manifest_id TEXT NOT NULL,
  pinned_at_utc_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, manifest_id),
  FOREIGN KEY (workspace_id, manifest_id) REFERENCES vc_snapshot_manifests(workspace_id, manifest_id) ON DELETE CASCADE
)
,table workspaces ON workspaces
CREATE TABLE workspaces (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NOT NULL,
  instance_id TEXT,
  created_at_utc_ms INTEGER NOT NULL
)
,trigger custom_http_methods_count_guard ON custom_http_methods
CREATE TRIGGER custom_http_methods_count_guard BEFORE INSERT ON custom_http_methods
WHEN NOT EXISTS (SELECT 1 FROM custom_http_methods m
                 WHERE m.workspace_id = NEW.workspace_id AND m.method_id = NEW.method_id)
 AND (SELECT COUNT(*) FROM custom_http_methods m WHERE m.workspace_id = NEW.workspace_id) >= 100
BEGIN SELECT RAISE(ABORT, 'custom http method limit'); END
,trigger local_dedupe_dirty_on_insert ON local_record_data
CREATE TRIGGER local_dedupe_dirty_on_insert AFTER INSERT ON local_record_data
WHEN EXISTS (SELECT 1 FROM local_table_dedupe d WHERE d.table_id = NEW.table_id AND d.enabled = 1)
BEGIN INSERT OR IGNORE INTO local_dedupe_dirty (table_id, record_id) VALUES (NEW.table_id, NEW.record_id); END
,trigger local_dedupe_dirty_on_update ON local_record_data
CREATE TRIGGER local_dedupe_dirty_on_update AFTER UPDATE OF fields ON local_record_data
WHEN EXISTS (SELECT 1 FROM local_table_dedupe d WHERE d.table_id = NEW.table_id AND d.enabled = 1)
BEGIN INSERT OR IGNORE INTO local_dedupe_dirty (table_id, record_id) VALUES (NEW.table_id, NEW.record_id); END
,trigger local_dedupe_keys_on_delete ON local_records
CREATE TRIGGER local_dedupe_keys_on_delete AFTER DELETE ON local_records BEGIN
  DELETE FROM local_dedupe_keys WHERE table_id = OLD.table_id AND record_id = OLD.id;
  DELETE FROM local_dedupe_dirty WHERE table_id = OLD.table_id AND record_id = OLD.id;
END
,trigger local_match_dirty_on_insert ON local_record_data
CREATE TRIGGER local_match_dirty_on_insert AFTER INSERT ON local_record_data
WHEN EXISTS (SELECT 1 FROM local_match_fields f WHERE f.table_id = NEW.table_id)
BEGIN INSERT OR IGNORE INTO local_match_dirty (table_id, record_id) VALUES (NEW.table_id, NEW.record_id); END
,trigger local_match_dirty_on_update ON local_record_data
CREATE TRIGGER local_match_dirty_on_update AFTER UPDATE OF fields ON local_record_data
WHEN EXISTS (SELECT 1 FROM local_match_fields f WHERE f.table_id = NEW.table_id)
BEGIN INSERT OR IGNORE INTO local_match_dirty (table_id, record_id) VALUES (NEW.table_id, NEW.record_id); END
,trigger local_match_keys_on_delete ON local_records
CREATE TRIGGER local_match_keys_on_delete AFTER DELETE ON local_records BEGIN
  DELETE FROM local_match_keys WHERE table_id = OLD.table_id AND record_id = OLD.id;
  DELETE FROM local_match_dirty WHERE table_id = OLD.table_id AND record_id = OLD.id;
END
,trigger local_record_data_search_ad ON local_record_data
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
END
,trigger local_record_data_search_owner_bi ON local_record_data
CREATE TRIGGER local_record_data_search_owner_bi BEFORE INSERT ON local_record_data
WHEN NOT EXISTS (SELECT 1 FROM local_search_write_owner WHERE id = 1) AND json(NEW.fields) != '{}'
BEGIN SELECT RAISE(ABORT, 'record fields are written only through the search index owner'); END
,trigger local_record_data_search_owner_bu ON local_record_data
CREATE TRIGGER local_record_data_search_owner_bu BEFORE UPDATE OF table_id, fields ON local_record_data
WHEN NOT EXISTS (SELECT 1 FROM local_search_write_owner WHERE id = 1)
BEGIN SELECT RAISE(ABORT, 'record fields are written only through the search index owner'); END
,trigger memories_fts_ad ON memories
CREATE TRIGGER memories_fts_ad AFTER DELETE ON memories BEGIN
  INSERT INTO memories_fts(memories_fts, rowid, key, value) VALUES ('delete', OLD.seq, OLD.key, OLD.value);
END
,trigger memories_fts_ai ON memories
CREATE TRIGGER memories_fts_ai AFTER INSERT ON memories BEGIN
  INSERT INTO memories_fts(rowid, key, value) VALUES (NEW.seq, NEW.key, NEW.value);
END
,trigger memories_fts_au ON memories
CREATE TRIGGER memories_fts_au AFTER UPDATE OF key, value ON memories BEGIN
  INSERT INTO memories_fts(memories_fts, rowid, key, value) VALUES ('delete', OLD.seq, OLD.key, OLD.value);
  INSERT INTO memories_fts(rowid, key, value) VALUES (NEW.seq, NEW.key, NEW.value);
END
,trigger provider_credential_count_guard ON provider_credential
CREATE TRIGGER provider_credential_count_guard BEFORE INSERT ON provider_credential
WHEN NOT EXISTS (SELECT 1 FROM provider_credential c
                 WHERE c.workspace_id = NEW.workspace_id AND c.provider_id = NEW.provider_id AND c.id = NEW.id)
 AND (SELECT COUNT(*) FROM provider_credential c
      WHERE c.workspace_id = NEW.workspace_id AND c.provider_id = NEW.provider_id) >= 100
BEGIN SELECT RAISE(ABORT, 'provider credential limit'); END
,trigger run_job_queue_identity_immutable ON run_job_queue
CREATE TRIGGER run_job_queue_identity_immutable
BEFORE UPDATE OF workspace_id, table_id, field_id, request_fingerprint, snapshot_fingerprint, run_mode,
                 first_count, range_start, range_end, force, total_items, created_at_utc_ms ON run_job_queue
WHEN NEW.workspace_id IS NOT OLD.workspace_id OR NEW.table_id IS NOT OLD.table_id
  OR NEW.field_id IS NOT OLD.field_id OR NEW.request_fingerprint IS NOT OLD.request_fingerprint
  OR NEW.snapshot_fingerprint IS NOT OLD.snapshot_fingerprint OR NEW.run_mode IS NOT OLD.run_mode
  OR NEW.first_count IS NOT OLD.first_count OR NEW.range_start IS NOT OLD.range_start
  OR NEW.range_end IS NOT OLD.range_end OR NEW.force IS NOT OLD.force
  OR NEW.total_items IS NOT OLD.total_items OR NEW.created_at_utc_ms IS NOT OLD.created_at_utc_ms
BEGIN SELECT RAISE(ABORT, 'run identity is immutable'); END
,trigger run_job_queue_item_delete_guard ON run_job_queue_items
CREATE TRIGGER run_job_queue_item_delete_guard BEFORE DELETE ON run_job_queue_items
WHEN EXISTS (SELECT 1 FROM run_job_queue q WHERE q.run_id = OLD.run_id)
BEGIN SELECT RAISE(ABORT, 'run snapshot is immutable'); END
,trigger run_job_queue_item_identity_immutable ON run_job_queue_items
CREATE TRIGGER run_job_queue_item_identity_immutable
BEFORE UPDATE OF run_id, ordinal, record_id, input_fingerprint, created_at_utc_ms ON run_job_queue_items
WHEN NEW.run_id IS NOT OLD.run_id OR NEW.ordinal IS NOT OLD.ordinal OR NEW.record_id IS NOT OLD.record_id
  OR NEW.input_fingerprint IS NOT OLD.input_fingerprint OR NEW.created_at_utc_ms IS NOT OLD.created_at_utc_ms
BEGIN SELECT RAISE(ABORT, 'run item identity is immutable'); END
,trigger run_job_queue_item_record_guard_insert ON run_job_queue_items
CREATE TRIGGER run_job_queue_item_record_guard_insert BEFORE INSERT ON run_job_queue_items
WHEN NOT EXISTS (SELECT 1 FROM run_job_queue q JOIN local_records r ON r.table_id = q.table_id
                 WHERE q.run_id = NEW.run_id AND r.id = NEW.record_id)
BEGIN SELECT RAISE(ABORT, 'run item record table mismatch'); END
,trigger run_job_queue_item_status_transition_guard ON run_job_queue_items
CREATE TRIGGER run_job_queue_item_status_transition_guard BEFORE UPDATE OF status ON run_job_queue_items
WHEN NOT (NEW.status = OLD.status
  OR (OLD.status = 'queued' AND NEW.status IN ('dispatched', 'stopped', 'skipped'))
  OR (OLD.status = 'dispatched'
      AND NEW.status IN ('succeeded', 'replayed', 'failed', 'stopped', 'needs_review', 'skipped')))
BEGIN SELECT RAISE(ABORT, 'invalid run item status transition'); END
,trigger run_job_queue_status_transition_guard ON run_job_queue
CREATE TRIGGER run_job_queue_status_transition_guard BEFORE UPDATE OF status ON run_job_queue
WHEN NOT (NEW.status = OLD.status
  OR (OLD.status = 'planned' AND NEW.status IN ('running', 'stopped'))
  OR (OLD.status = 'running' AND NEW.status IN ('stopping', 'stopped', 'succeeded', 'failed', 'needs_review'))
  OR (OLD.status = 'stopping' AND NEW.status IN ('stopped', 'failed', 'needs_review')))
BEGIN SELECT RAISE(ABORT, 'invalid run status transition'); END
,trigger run_job_queue_tenant_guard_insert ON run_job_queue
CREATE TRIGGER run_job_queue_tenant_guard_insert BEFORE INSERT ON run_job_queue
WHEN NOT EXISTS (SELECT 1 FROM local_tables t WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id)
BEGIN SELECT RAISE(ABORT, 'run table tenant mismatch'); END
,trigger table_auto_run_grants_scope_guard_insert ON table_auto_run_grants
CREATE TRIGGER table_auto_run_grants_scope_guard_insert BEFORE INSERT ON table_auto_run_grants
WHEN NOT EXISTS (SELECT 1 FROM local_tables t JOIN local_table_views v ON v.table_id = t.id
                 WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id AND v.id = NEW.view_id)
BEGIN SELECT RAISE(ABORT, 'auto-run view or table outside its workspace'); END
,trigger table_auto_run_grants_scope_guard_update ON table_auto_run_grants
CREATE TRIGGER table_auto_run_grants_scope_guard_update
BEFORE UPDATE OF table_id, workspace_id, view_id ON table_auto_run_grants
WHEN NOT EXISTS (SELECT 1 FROM local_tables t JOIN local_table_views v ON v.table_id = t.id
                 WHERE t.id = NEW.table_id AND t.workspace_id = NEW.workspace_id AND v.id = NEW.view_id)
BEGIN SELECT RAISE(ABORT, 'auto-run view or table outside its workspace'); END
,trigger table_row_links_on_record_delete ON local_records
CREATE TRIGGER table_row_links_on_record_delete AFTER DELETE ON local_records BEGIN
  DELETE FROM table_row_links WHERE source_record_id = OLD.id;
  DELETE FROM table_row_links WHERE target_record_id = OLD.id;
END
