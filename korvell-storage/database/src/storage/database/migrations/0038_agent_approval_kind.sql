R"sql(
CREATE UNIQUE INDEX idx_aar_provider_run_pending_fp ON agent_approval_requests(workspace_id, preview_fingerprint)
  WHERE kind = 'provider_run' AND status = 'pending' AND preview_fingerprint IS NOT NULL;
)sql"
