#include "storage/tables/rows/dedupe/duplicate_removal.hpp"

#include <limits>
#include <map>

#include "model/attribution/attribution.hpp"
#include "model/identifier.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "storage/tables/rows/record_rows.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::size_t kRemovalSampleIds = 32;
constexpr std::size_t kAuditRemovedIds = 63;

Result<std::map<std::string, std::int64_t>> creation_times(WorkspaceStore& store, std::string_view table_id) {
  std::map<std::string, std::int64_t> times;
  auto stmt = store.connection().prepare("SELECT id, created_at_utc_ms FROM local_records WHERE table_id = ?1");
  if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    times[stmt->column_text(0)] = stmt->is_null(1) ? std::numeric_limits<std::int64_t>::max() : stmt->column_int64(1);
  }
  return times;
}

std::int64_t created_of(const std::map<std::string, std::int64_t>& times, const std::string& id) {
  auto it = times.find(id);
  return it == times.end() ? std::numeric_limits<std::int64_t>::max() : it->second;
}

Result<std::vector<formula::DedupeRecord>> scan(WorkspaceStore& store, std::string_view table_id,
                                                const std::map<std::string, std::int64_t>& times,
                                                const FieldTypeMap& stored, const std::set<std::string>* only_fields,
                                                const std::set<std::string>* only_records) {
  std::vector<formula::DedupeRecord> rows;
  auto visited = for_each_table_record(store, table_id, [&](const RecordRow& record) -> Result<void> {
    if (only_records != nullptr && !only_records->contains(record.id)) return {};
    formula::DedupeRecord row{record.id, created_of(times, record.id), {}};
    for (const auto& [field_id, value] : record.fields) {
      if (!stored.contains(field_id)) continue;
      if (only_fields != nullptr && !only_fields->contains(field_id)) continue;
      row.values.emplace(field_id, value);
    }
    rows.push_back(std::move(row));
    return {};
  });
  if (!visited) return std::unexpected(visited.error());
  return rows;
}

}  // namespace

Result<std::optional<std::set<std::string>>> enrichment_locked_records(WorkspaceStore& store,
                                                                       std::string_view table_id) {
  std::set<std::string> held;
  auto stmt = store.connection().prepare(
      "SELECT DISTINCT i.record_id FROM run_job_queue q JOIN run_job_queue_items i ON i.run_id = q.run_id "
      "WHERE q.table_id = ?1 AND q.status IN ('planned', 'running', 'stopping') "
      "AND i.status IN ('queued', 'dispatched')");
  if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
  while (true) {
    auto row = stmt->step();
    if (!row) return storage_failed();
    if (!*row) break;
    held.insert(stmt->column_text(0));
  }
  return std::optional<std::set<std::string>>(std::move(held));
}

Result<DuplicateGroups> find_duplicate_groups(WorkspaceStore& store, std::string_view table_id,
                                              const DedupePlan& plan) {
  if (!model::is_valid_identifier(table_id)) return invalid_value("table");
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldTypeMap stored = stored_field_types(*fields);
  if (auto ok = check_plan_fields(plan, stored); !ok) return std::unexpected(ok.error());
  formula::DedupeFieldMap kinds = dedupe_field_map(stored);
  auto times = creation_times(store, table_id);
  if (!times) return std::unexpected(times.error());
  std::set<std::string> tier_fields;
  for (const auto& tier : plan.tiers) tier_fields.insert(tier.begin(), tier.end());

  auto first_rows = scan(store, table_id, *times, stored, &tier_fields, nullptr);
  if (!first_rows) return std::unexpected(first_rows.error());
  auto first_groups = formula::dedupe(*first_rows, kinds, plan);
  if (!first_groups) return std::unexpected(first_groups.error());
  std::set<std::string> members;
  for (const auto& g : *first_groups) {
    members.insert(g.keep_id);
    members.insert(g.remove_ids.begin(), g.remove_ids.end());
  }
  auto full_rows = scan(store, table_id, *times, stored, nullptr, &members);
  if (!full_rows) return std::unexpected(full_rows.error());
  auto groups = formula::dedupe(*full_rows, kinds, plan);
  if (!groups) return std::unexpected(groups.error());

  auto held = enrichment_locked_records(store, table_id);
  if (!held) return std::unexpected(held.error());
  if (!*held) return invalid_value("enrichment running");
  DuplicateGroups out;
  for (auto& g : *groups) {
    bool locked =
        (*held)->contains(g.keep_id) || std::any_of(g.remove_ids.begin(), g.remove_ids.end(),
                                                    [&](const std::string& id) { return (*held)->contains(id); });
    if (locked) {
      ++out.held_group_count;
    } else {
      out.groups.push_back(std::move(g));
    }
  }
  return out;
}

Result<DuplicatePreview> preview_duplicates(WorkspaceStore& store, std::string_view table_id, const DedupePlan& plan) {
  auto found = find_duplicate_groups(store, table_id, plan);
  if (!found) return std::unexpected(found.error());
  DuplicatePreview preview;
  preview.group_count = found->groups.size();
  preview.groups_skipped = found->held_group_count;
  for (const auto& g : found->groups) {
    if (preview.samples.size() < kDuplicatePreviewSamples) {
      preview.samples.push_back(DuplicateSample{g.keep_id, g.remove_ids});
    }
    preview.rows_to_delete += g.remove_ids.size();
    if (!g.fills.empty()) ++preview.survivors_to_fill;
  }
  return preview;
}

Result<RemoveDuplicatesOutcome> remove_duplicates(WorkspaceStore& store, std::string_view table_id,
                                                  const DedupePlan& plan, bool from_agent_tool) {
  auto found = find_duplicate_groups(store, table_id, plan);
  if (!found) return std::unexpected(found.error());
  std::vector<std::string> removal;
  std::vector<const DuplicateGroup*> filled;
  std::uint64_t fill_entries = 0;
  for (const auto& g : found->groups) {
    removal.insert(removal.end(), g.remove_ids.begin(), g.remove_ids.end());
    if (!g.fills.empty()) {
      filled.push_back(&g);
      fill_entries += g.fills.size();
    }
  }
  if (removal.empty()) return invalid_value("no duplicates");

  CommitScope scope = commit_scope_for_table(table_id);
  for (std::size_t i = 0; i < removal.size() && i < kRemovalSampleIds; ++i)
    scope.record_sample_ids.push_back(removal[i]);
  CommitSummaryRecord summary;
  summary.rows_updated = filled.size();
  summary.rows_deleted = removal.size();
  summary.cells_updated = fill_entries;
  auto commit = prepare_change(
      store, ChangeSpec{"Remove duplicates", CommitKind::ManualEditBatch, std::move(scope), std::move(summary),
                        from_agent_tool ? ChangeOrigin::AgentTool : ChangeOrigin::User});
  if (!commit) return std::unexpected(commit.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  AuditEvent audit;
  audit.actor_id = model::current_attribution().actor;
  audit.workspace_id = store.workspace_id();
  audit.capability = AuditCapability::Destructive;
  audit.object_ids.push_back(std::string(table_id));
  for (std::size_t i = 0; i < removal.size() && i < kAuditRemovedIds; ++i) audit.object_ids.push_back(removal[i]);
  audit.request_id = "ui_dedupe_" + std::to_string(*now);
  audit.commit_id = commit->id;
  audit.created_at_utc_ms = *now;
  audit.redacted_metadata =
      json::write(json::Value(json::Object{{"source", json::Value("ui")},
                                           {"op", json::Value("dedupe")},
                                           {"table_id", json::Value(std::string(table_id))},
                                           {"tiers", json::Value(static_cast<std::uint64_t>(plan.tiers.size()))},
                                           {"rows_deleted", json::Value(static_cast<std::uint64_t>(removal.size()))},
                                           {"survivors_filled", json::Value(static_cast<std::uint64_t>(filled.size()))},
                                           {"groups_skipped", json::Value(found->held_group_count)}}));

  auto written_change = write_change(store, store.workspace_id(), *commit, [&](Change& change) -> Result<void> {
    auto fields = load_table_fields(store, table_id);
    if (!fields) return std::unexpected(fields.error());
    FieldIdSet field_set = table_field_id_set(table_id, *fields);
    for (const DuplicateGroup* g : filled) {
      if (auto ok = record_ref(table_id, g->keep_id); !ok) return std::unexpected(ok.error());
      RecordCellPatch patch{g->keep_id, {}};
      for (const auto& [field_id, value] : g->fills) {
        auto text = cell_value_text(value);
        if (!text) return std::unexpected(text.error());
        if (*text) patch.cells.push_back(CellChange{CellChange::Set{field_id, std::move(**text)}});
      }
      if (auto ok = apply_cell_patches(store, field_set, table_id, {patch}, *now); !ok)
        return std::unexpected(ok.error());
    }
    auto deleted = delete_records(store.connection(), table_id, removal);
    if (!deleted) return std::unexpected(deleted.error());
    if (*deleted != removal.size()) return storage_failed();
    change.record_audit(audit);
    change.queue_sync([&] {
      return queue_sync_batch(store, *commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
        std::vector<SyncOperation> ops;
        for (const DuplicateGroup* g : filled) {
          std::map<std::string, model::CellValue> cells(g->fills.begin(), g->fills.end());
          auto cell_ops = cell_sync_operations(ws, *commit, table_id, g->keep_id, cells);
          if (!cell_ops) return std::unexpected(cell_ops.error());
          for (auto& op : *cell_ops) ops.push_back(std::move(op));
        }
        for (auto& op : chunk_record_operations(ws, *commit, table_id, removal)) ops.push_back(std::move(op));
        return ops;
      });
    });
    return {};
  });
  if (!written_change) return std::unexpected(written_change.error());
  return RemoveDuplicatesOutcome{commit->id, removal.size(), filled.size(), found->held_group_count};
}

}  // namespace korvell::storage
