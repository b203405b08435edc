#include "storage/tables/revert/table_history.hpp"

#include "storage/history/commit_reader.hpp"
#include "storage/tables/revert/table_version_load.hpp"
#include "storage/database/ids.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

Result<std::vector<TableHistoryEntry>> table_history_entries(WorkspaceStore& store, std::string_view table_id) {
  // The version from before a commit: its snapshot_ref, or for a commit over
  // several tables (which names none) the version filed under it for this
  // table.
  auto stmt = store.connection().prepare(
      "SELECT c.id, c.message, c.kind_json, c.scope_json, "
      "COALESCE((SELECT m.manifest_id FROM vc_snapshot_manifests m WHERE m.workspace_id = c.workspace_id "
      "AND m.manifest_id = c.snapshot_ref), "
      "CASE WHEN c.snapshot_ref IS NULL THEN (SELECT m.manifest_id FROM vc_snapshot_manifests m "
      "WHERE m.workspace_id = c.workspace_id AND m.commit_id = c.id AND m.table_id = ?3 "
      "ORDER BY m.manifest_id LIMIT 1) END), c.created_at_utc_ms "
      "FROM commits c JOIN commit_table_scope ts ON ts.workspace_id = c.workspace_id AND ts.commit_id = c.id "
      "WHERE c.workspace_id = ?1 AND ts.table_id = ?3 AND c.kind_json <> ?4 ORDER BY c.rowid DESC LIMIT ?2");
  if (!stmt) return std::unexpected(stmt.error());
  std::string view_changed = commit_kind_json(CommitKind::ViewChanged);
  if (!bind_all(*stmt, store.workspace_id(), static_cast<std::int64_t>(kTableHistoryLimit), table_id, view_changed)) {
    return storage_failed();
  }
  std::vector<TableHistoryEntry> entries;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    TableHistoryEntry e;
    e.id = stmt->column_text(0);
    e.message = stmt->column_text(1);
    auto kind = decode_commit_kind(stmt->column_text(2));
    if (!kind) return std::unexpected(kind.error());
    e.kind = *kind;
    auto scope = decode_commit_scope_record(stmt->column_text(3));
    if (!scope) return storage_failed();
    e.job_id = std::move(scope->job_id);
    e.manifest_id = stmt->column_optional_text(4);
    e.created_at_utc_ms = stmt->column_int64(5);
    entries.push_back(std::move(e));
  }
  return entries;
}

Result<UndoRedoTargets> step_table_history(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto entries = table_history_entries(store, table_id);
  if (!entries) return std::unexpected(entries.error());
  UndoRedoTargets targets;
  if (entries->empty()) return targets;
  const auto& newest = entries->front();
  if (newest.kind == CommitKind::LocalUndo) {
    bool was_redo = false;
    if (newest.job_id) {
      for (const auto& e : *entries) {
        if (e.id == *newest.job_id) was_redo = e.kind == CommitKind::LocalUndo;
      }
    }
    if (!was_redo) targets.redo_commit_id = newest.id;
  }
  std::set<std::string> taken_back;
  for (const auto& e : *entries) {
    if (taken_back.contains(e.id)) continue;
    if (e.kind == CommitKind::LocalUndo) {
      if (e.job_id) taken_back.insert(*e.job_id);
      continue;
    }
    if (e.kind != CommitKind::ProviderResultsApplied && e.manifest_id) targets.undo_commit_id = e.id;
    break;
  }
  return targets;
}

Result<std::variant<RevertedTable, Refusal>> revert_table_commit(WorkspaceStore& store, std::string_view table_id,
                                                                 std::string_view commit_id) {
  using Answer = std::variant<RevertedTable, Refusal>;
  auto plan = plan_table_restore(store, table_id, commit_id);
  if (!plan) return std::unexpected(plan.error());
  if (auto* refusal = std::get_if<Refusal>(&*plan)) return Answer(std::move(*refusal));
  const TableVersion& version = std::get<TableRestorePlan>(*plan).version;
  FieldTypeMap types = field_type_map(version.fields);
  RevertedTable out;
  out.fields = version.fields;
  for (const auto& id : version.record_order) {
    auto it = version.records.find(id);
    if (it == version.records.end()) return storage_failed();
    if (auto ok = record_ref(table_id, id); !ok) return std::unexpected(ok.error());
    auto cells = decode_record_fields(version_record_text(it->second), types, true);
    if (!cells) return std::unexpected(cells.error());
    RevertedRow row{std::string(table_id), id, {}};
    for (auto& [field_id, value] : *cells) row.cells.emplace(field_id, std::move(value));
    out.rows.push_back(std::move(row));
  }
  return Answer(std::move(out));
}

HistoryLinks history_links(const std::vector<TableHistoryEntry>& entries) {
  HistoryLinks links(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.kind == CommitKind::RevertedToVersion && e.job_id) {
      for (std::size_t j = 0; j < entries.size(); ++j) {
        if (entries[j].id == *e.job_id) links[i] = j;
      }
    } else if (i > 0) {
      links[i] = i - 1;
    }
  }
  return links;
}

std::set<std::size_t> history_lineage(const HistoryLinks& links, std::size_t index) {
  std::set<std::size_t> lineage;
  std::optional<std::size_t> at = index;
  // A link never reaches a later entry's index twice; the set stops a cycle
  // that damaged data could form.
  while (at && lineage.insert(*at).second) at = links[*at];
  return lineage;
}

std::vector<std::pair<std::size_t, std::set<std::size_t>>> restore_lineages(
    const std::vector<TableHistoryEntry>& entries, std::map<std::string, std::string>& restored_by) {
  HistoryLinks links = history_links(entries);
  std::vector<std::pair<std::size_t, std::set<std::size_t>>> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.kind != CommitKind::RevertedToVersion || !e.job_id) continue;
    restored_by[e.id] = *e.job_id;
    out.emplace_back(i, history_lineage(links, i));
  }
  return out;
}

}  // namespace korvell::storage
