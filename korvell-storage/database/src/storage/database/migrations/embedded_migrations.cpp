// The migration scripts compiled into the program. Each script file holds its
// SQL between a raw-string opening line and a closing line, so the
// preprocessor embeds it here byte for byte; the manifest's checksums are the
// SHA-256 of those bytes (the text between the two delimiter lines, starting
// with the line break after the opening line).
#include "storage/database/migrations/embedded_migrations.hpp"

namespace korvell::storage {

namespace {

constexpr EmbeddedFile kFiles[] = {
    {
        "manifest.json",
#include "storage/database/migrations/manifest.json"
    },
    {
        "0001_wide_records.sql",
#include "storage/database/migrations/0001_wide_records.sql"
    },
    {
        "0002_integration_idempotency.sql",
#include "storage/database/migrations/0002_integration_idempotency.sql"
    },
    {
        "0003_sync_outbox.sql",
#include "storage/database/migrations/0003_sync_outbox.sql"
    },
    {
        "0004_provider_credentials.sql",
#include "storage/database/migrations/0004_provider_credentials.sql"
    },
    {
        "0005_view_id_columns.sql",
#include "storage/database/migrations/0005_view_id_columns.sql"
    },
    {
        "0006_workspace_tenancy.sql",
#include "storage/database/migrations/0006_workspace_tenancy.sql"
    },
    {
        "0007_commit_short_id.sql",
#include "storage/database/migrations/0007_commit_short_id.sql"
    },
    {
        "0008_agent_provider_cursor.sql",
#include "storage/database/migrations/0008_agent_provider_cursor.sql"
    },
    {
        "0009_list_import_finalization.sql",
#include "storage/database/migrations/0009_list_import_finalization.sql"
    },
    {
        "0010_cloud_list_import_mirror.sql",
#include "storage/database/migrations/0010_cloud_list_import_mirror.sql"
    },
    {
        "0011_search_text_fts.sql",
#include "storage/database/migrations/0011_search_text_fts.sql"
    },
    {
        "0012_run_scope_automation.sql",
#include "storage/database/migrations/0012_run_scope_automation.sql"
    },
    {
        "0013_custom_http_methods.sql",
#include "storage/database/migrations/0013_custom_http_methods.sql"
    },
    {
        "0014_commit_list_filters.sql",
#include "storage/database/migrations/0014_commit_list_filters.sql"
    },
    {
        "0015_credential_vault.sql",
#include "storage/database/migrations/0015_credential_vault.sql"
    },
    {
        "0016_credential_cloud_link.sql",
#include "storage/database/migrations/0016_credential_cloud_link.sql"
    },
    {
        "0017_commit_durability_machinery_tier.sql",
#include "storage/database/migrations/0017_commit_durability_machinery_tier.sql"
    },
    {
        "0018_sync_outbox_reclaim_repair.sql",
#include "storage/database/migrations/0018_sync_outbox_reclaim_repair.sql"
    },
    {
        "0019_list_import_subject_repair.sql",
#include "storage/database/migrations/0019_list_import_subject_repair.sql"
    },
    {
        "0020_agent_durable_grants_and_policy.sql",
#include "storage/database/migrations/0020_agent_durable_grants_and_policy.sql"
    },
    {
        "0021_interface_persistence.sql",
#include "storage/database/migrations/0021_interface_persistence.sql"
    },
    {
        "0022_vc_snapshot_cas.sql",
#include "storage/database/migrations/0022_vc_snapshot_cas.sql"
    },
    {
        "0023_sync_receipt_parent.sql",
#include "storage/database/migrations/0023_sync_receipt_parent.sql"
    },
    {
        "0024_search_text_incremental.sql",
#include "storage/database/migrations/0024_search_text_incremental.sql"
    },
    {
        "0025_search_text_scalar_repair.sql",
#include "storage/database/migrations/0025_search_text_scalar_repair.sql"
    },
    {
        "0026_table_auto_run.sql",
#include "storage/database/migrations/0026_table_auto_run.sql"
    },
    {
        "0027_sync_outbox_table_index.sql",
#include "storage/database/migrations/0027_sync_outbox_table_index.sql"
    },
    {
        "0028_run_queue_bounded_force.sql",
#include "storage/database/migrations/0028_run_queue_bounded_force.sql"
    },
    {
        "0029_search_contentless.sql",
#include "storage/database/migrations/0029_search_contentless.sql"
    },
    {
        "0030_vc_snapshot_pins.sql",
#include "storage/database/migrations/0030_vc_snapshot_pins.sql"
    },
    {
        "0031_search_cells.sql",
#include "storage/database/migrations/0031_search_cells.sql"
    },
    {
        "0032_table_dedupe.sql",
#include "storage/database/migrations/0032_table_dedupe.sql"
    },
    {
        "0033_table_auto_run_ingress.sql",
#include "storage/database/migrations/0033_table_auto_run_ingress.sql"
    },
    {
        "0034_table_match_keys.sql",
#include "storage/database/migrations/0034_table_match_keys.sql"
    },
    {
        "0035_table_row_links.sql",
#include "storage/database/migrations/0035_table_row_links.sql"
    },
    {
        "0036_vc_chunk_zstd.sql",
#include "storage/database/migrations/0036_vc_chunk_zstd.sql"
    },
    {
        "0037_agent_provider_ids.sql",
#include "storage/database/migrations/0037_agent_provider_ids.sql"
    },
    {
        "0038_agent_approval_kind.sql",
#include "storage/database/migrations/0038_agent_approval_kind.sql"
    },
    {
        "0039_memories.sql",
#include "storage/database/migrations/0039_memories.sql"
    },
    {
        "0040_search_cell_cap.sql",
#include "storage/database/migrations/0040_search_cell_cap.sql"
    },
    {
        "0041_agent_thread_trash.sql",
#include "storage/database/migrations/0041_agent_thread_trash.sql"
    },
    {
        "0042_custom_http_method_descriptions.sql",
#include "storage/database/migrations/0042_custom_http_method_descriptions.sql"
    },
    {
        "0043_agent_permission_cancelled.sql",
#include "storage/database/migrations/0043_agent_permission_cancelled.sql"
    },
    {
        "0044_agent_session_grant.sql",
#include "storage/database/migrations/0044_agent_session_grant.sql"
    },
    {
        "0045_custom_http_key_origin.sql",
#include "storage/database/migrations/0045_custom_http_key_origin.sql"
    },
    {
        "0046_kits.sql",
#include "storage/database/migrations/0046_kits.sql"
    },
    {
        "0047_auto_run_grant_field_range.sql",
#include "storage/database/migrations/0047_auto_run_grant_field_range.sql"
    },
    {
        "0048_search_large_json_skip.sql",
#include "storage/database/migrations/0048_search_large_json_skip.sql"
    },
    {
        "0049_agent_browser_cookies.sql",
#include "storage/database/migrations/0049_agent_browser_cookies.sql"
    },
};

constexpr BaselineMigration kBaseline[] = {
    {
        1,
        "commits",
#include "storage/database/migrations/baseline/01_commits.sql"
    },
    {
        2,
        "branches_change_requests",
#include "storage/database/migrations/baseline/02_branches_change_requests.sql"
    },
    {
        3,
        "local_tables",
#include "storage/database/migrations/baseline/03_local_tables.sql"
    },
    {
        4,
        "branch_commit_foreign_keys",
#include "storage/database/migrations/baseline/04_branch_commit_foreign_keys.sql"
    },
    {
        5,
        "storage_metadata",
#include "storage/database/migrations/baseline/05_storage_metadata.sql"
    },
    {
        6,
        "audit_events",
#include "storage/database/migrations/baseline/06_audit_events.sql"
    },
    {
        7,
        "commit_summary_metadata",
#include "storage/database/migrations/baseline/07_commit_summary_metadata.sql"
    },
    {
        8,
        "project_commit_heads",
#include "storage/database/migrations/baseline/08_project_commit_heads.sql"
    },
    {
        9,
        "dense_positions_and_table_stats",
#include "storage/database/migrations/baseline/09_dense_positions_and_table_stats.sql"
    },
    {
        10,
        "sparse_null_cells",
#include "storage/database/migrations/baseline/10_sparse_null_cells.sql"
    },
    {
        11,
        "local_table_views",
#include "storage/database/migrations/baseline/11_local_table_views.sql"
    },
    {
        12,
        "agent_threads",
#include "storage/database/migrations/baseline/12_agent_threads.sql"
    },
    {
        13,
        "local_cells_table_record_idx",
#include "storage/database/migrations/baseline/13_local_cells_table_record_idx.sql"
    },
};

}  // namespace

std::span<const EmbeddedFile> embedded_migration_files() { return kFiles; }

std::span<const BaselineMigration> baseline_migrations() { return kBaseline; }

}  // namespace korvell::storage
