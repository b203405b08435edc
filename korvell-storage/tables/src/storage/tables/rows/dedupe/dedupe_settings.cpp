#include "storage/tables/rows/dedupe/dedupe_settings.hpp"

#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/rows/dedupe/dedupe_index.hpp"
#include "storage/tables/table_creation.hpp"

namespace korvell::storage {

namespace json = platform::json;

Result<TableDedupeOutcome> apply_table_dedupe(WorkspaceStore& store, std::string_view table_id,
                                              const model::TableDedupe& spec, bool from_agent_tool) {
  if (auto ok = check_dedupe_tiers(spec.tiers); !ok) return std::unexpected(ok.error());
  auto current = read_table_dedupe(store, table_id);
  if (!current) return std::unexpected(current.error());
  if (*current && **current == spec) return invalid_value("dedupe unchanged");
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldTypeMap stored = stored_field_types(*fields);
  for (const auto& tier : spec.tiers) {
    for (const auto& id : tier) {
      if (!stored.contains(id)) return invalid_value("dedupe keys");
    }
  }
  bool was_on = *current && (*current)->enabled;
  std::string message = "Change deduplication";
  if (was_on && !spec.enabled) message = "Turn off deduplication";
  if (!was_on && spec.enabled) message = "Turn on deduplication";

  std::optional<DuplicatePreview> preview;
  if (spec.enabled) {
    auto computed = preview_duplicates(store, table_id, DedupePlan{spec.tiers, spec.keep_newest});
    if (computed) {
      preview = std::move(*computed);
    } else if (computed.error() != ModelError(ModelError::InvalidValue{"enrichment running"})) {
      return std::unexpected(computed.error());
    }
  }
  auto tables = list_workspace_tables(store, store.workspace_id());
  if (!tables) return std::unexpected(tables.error());
  const TableSummary* table = nullptr;
  for (const auto& t : *tables) {
    if (t.id == table_id) table = &t;
  }
  if (table == nullptr) return invalid_value("table");

  auto commit = prepare_change(store, ChangeSpec{message,
                                                 CommitKind::ManualEditBatch,
                                                 commit_scope_for_table(table_id),
                                                 {},
                                                 from_agent_tool ? ChangeOrigin::AgentTool : ChangeOrigin::User,
                                                 RestorePoint::Skip});
  if (!commit) return std::unexpected(commit.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  AuditEvent audit;
  audit.actor_id = from_agent_tool ? "agent_local" : "user_local";
  audit.workspace_id = store.workspace_id();
  audit.capability = AuditCapability::Write;
  audit.object_ids = {std::string(table_id)};
  audit.request_id = "table_dedupe_" + std::to_string(*now);
  audit.commit_id = commit->id;
  audit.created_at_utc_ms = *now;
  audit.redacted_metadata = json::write(json::Value(
      json::Object{{"source", json::Value(from_agent_tool ? "agent" : "ui")},
                   {"op", json::Value("table_dedupe")},
                   {"table_id", json::Value(std::string(table_id))},
                   {"enabled", json::Value(spec.enabled)},
                   {"tiers", json::Value(static_cast<std::uint64_t>(spec.tiers.size()))},
                   {"keep_newest", json::Value(spec.keep_newest)},
                   {"existing_duplicates", preview ? json::Value(preview->rows_to_delete) : json::Value(nullptr)}}));

  auto written = write_change(store, store.workspace_id(), *commit, [&](Change& change) -> Result<void> {
    if (auto ok = write_table_dedupe(change.connection(), table_id, spec); !ok) return ok;
    change.queue_sync([&] {
      return queue_sync_batch(store, *commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
        SyncOperation op = table_upsert_operation(ws, *commit, table_id, table->name);
        std::get<SyncOperationPayload::UpsertTable>(op.payload.kind).dedupe = spec;
        return std::vector<SyncOperation>{std::move(op)};
      });
    });
    change.record_audit(std::move(audit));
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return TableDedupeOutcome{commit->id, std::move(preview)};
}

}  // namespace korvell::storage
