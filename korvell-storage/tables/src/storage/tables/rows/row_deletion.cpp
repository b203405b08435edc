#include "storage/tables/rows/row_deletion.hpp"

#include <set>

#include "model/attribution/attribution.hpp"
#include "model/identifier.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/rows/cell_writer.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

namespace json = platform::json;

Result<void> validate_record_ids(const std::vector<std::string>& record_ids) {
  if (record_ids.empty()) return invalid_value("records");
  std::set<std::string_view> seen;
  for (const auto& id : record_ids) {
    if (!model::is_valid_identifier(id) || !seen.insert(id).second) return invalid_value("record");
  }
  return {};
}

Result<void> queue_row_delete_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                       const std::vector<std::string>& record_ids) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    return chunk_record_operations(ws, commit, table_id, record_ids);
  });
}

Result<std::uint64_t> delete_rows_in_commit(WorkspaceStore& store, std::string_view workspace_id,
                                            std::string_view table_id, const std::vector<std::string>& record_ids,
                                            const CommitRecord& commit, const std::optional<AuditEvent>& audit) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (record_ids.empty()) return invalid_value("records");
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  if (commit.kind != CommitKind::ManualEditBatch) return invalid_value("commit kind");
  if (std::find(commit.scope.table_ids.begin(), commit.scope.table_ids.end(), table_id) ==
      commit.scope.table_ids.end()) {
    return invalid_value("commit scope");
  }
  if (auto ok = validate_record_ids(record_ids); !ok) return std::unexpected(ok.error());
  std::uint64_t deleted = 0;
  auto written = write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    if (auto ok = check_records_in_table(store, table_id, record_ids); !ok) return ok;
    auto count = delete_records(change.connection(), table_id, record_ids);
    if (!count) return std::unexpected(count.error());
    deleted = *count;
    change.queue_sync([&] { return queue_row_delete_sync_ops(store, commit, table_id, record_ids); });
    if (audit) change.record_audit(*audit);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return deleted;
}

AuditEvent delete_rows_audit_event(std::string_view workspace_id, std::string_view table_id,
                                   const std::vector<std::string>& record_ids, std::string_view commit_id,
                                   std::int64_t now_ms) {
  AuditEvent audit;
  audit.object_ids.emplace_back(table_id);
  for (std::size_t i = 0; i < record_ids.size() && i < kAuditedRecordIds; ++i)
    audit.object_ids.push_back(record_ids[i]);
  audit.actor_id = model::current_attribution().actor;
  audit.workspace_id = std::string(workspace_id);
  audit.capability = AuditCapability::Destructive;
  audit.action = AuditAction::AgentToolExecuted;
  audit.decision = AuditDecision::Approved;
  audit.request_id = "ui_delete_rows_" + std::to_string(now_ms);
  audit.commit_id = std::string(commit_id);
  audit.created_at_utc_ms = now_ms;
  audit.redacted_metadata =
      json::write(json::Value(json::Object{{"source", json::Value("ui")},
                                           {"op", json::Value("delete_rows")},
                                           {"table_id", json::Value(std::string(table_id))},
                                           {"count", json::Value(static_cast<std::uint64_t>(record_ids.size()))}}));
  return audit;
}

}  // namespace korvell::storage
