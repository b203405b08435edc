#include "storage/tables/revert/restore_checks.hpp"

#include <algorithm>

#include "platform/json/read.hpp"
#include "storage/history/commit_reader.hpp"
#include "storage/history/snapshots/snapshot_capture.hpp"
#include "storage/tables/revert/table_version_load.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;

Refusal refuse(std::string_view sentence) { return Refusal{std::string(sentence)}; }

// Prepared cloud enrichment intents of the table: true when one of them
// stands for the whole table; their pending record ids otherwise.
Result<bool> prepared_intents_cover(Connection& c, std::string_view table_id, std::vector<std::string>& pending) {
  auto stmt =
      c.cached("SELECT value FROM storage_metadata WHERE key LIKE 'prepared\\_cloud\\_enrichment:%' ESCAPE '\\'");
  if (!stmt) return std::unexpected(stmt.error());
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto value = json::parse((*stmt)->column_text(0));
    if (!value || !value->is_object()) return storage_failed();
    const auto& intent = value->as_object();
    const json::Value* table = intent.find("table_id");
    if (table == nullptr || !table->is_string()) return storage_failed();
    if (table->as_string() != table_id) continue;
    const json::Value* ids = intent.find("pending_record_ids");
    if (ids == nullptr || ids->is_null()) return true;
    if (!ids->is_array()) return storage_failed();
    for (const auto& id : ids->as_array()) {
      if (!id.is_string()) return storage_failed();
      pending.push_back(id.as_string());
    }
  }
  return false;
}

}  // namespace

bool commit_touches_table(const CommitRecord& commit, std::string_view table_id) {
  const auto& ids = commit.scope.table_ids;
  return std::find(ids.begin(), ids.end(), table_id) != ids.end();
}

Result<CommitRecord> require_commit(WorkspaceStore& store, std::string_view commit_id) {
  auto commit = read_commit(store.connection(), commit_id);
  if (!commit) return std::unexpected(commit.error());
  if (!*commit) return invalid_value("commit");
  return std::move(**commit);
}

Result<std::optional<std::string>> version_before_commit(WorkspaceStore& store, const CommitRecord& commit,
                                                         std::string_view table_id) {
  Connection& c = store.connection();
  if (commit.snapshot_ref) {
    return query_optional_string(c,
                                 "SELECT manifest_id FROM vc_snapshot_manifests WHERE workspace_id = ?1 AND "
                                 "manifest_id = ?2 AND table_id = ?3",
                                 store.workspace_id(), *commit.snapshot_ref, table_id);
  }
  // A commit over several tables names no version; each table's is filed
  // under the commit.
  return query_optional_string(c,
                               "SELECT manifest_id FROM vc_snapshot_manifests WHERE workspace_id = ?1 AND "
                               "commit_id = ?2 AND table_id = ?3 ORDER BY manifest_id LIMIT 1",
                               store.workspace_id(), commit.id, table_id);
}

Result<bool> enrichment_run_writing_table(WorkspaceStore& store, std::string_view table_id) {
  Connection& c = store.connection();
  std::vector<std::string> pending;
  auto whole = prepared_intents_cover(c, table_id, pending);
  if (!whole) return std::unexpected(whole.error());
  if (*whole) return true;
  auto items =
      query_int(c,
                "SELECT EXISTS (SELECT 1 FROM run_job_queue_items i JOIN run_job_queue q ON q.run_id = i.run_id "
                "WHERE q.table_id = ?1 AND q.workspace_id = ?2 AND q.status IN ('planned', 'running', "
                "'stopping') AND i.status IN ('queued', 'dispatched'))",
                table_id, store.workspace_id());
  if (!items) return std::unexpected(items.error());
  if (!pending.empty() || *items != 0) return true;
  auto runs = query_int(c,
                        "SELECT EXISTS (SELECT 1 FROM run_job_queue WHERE table_id = ?1 AND workspace_id = ?2 AND "
                        "status IN ('planned', 'running', 'stopping'))",
                        table_id, store.workspace_id());
  if (!runs) return std::unexpected(runs.error());
  return *runs != 0;
}

Result<std::optional<std::vector<LaterChange>>> later_table_changes(WorkspaceStore& store, std::string_view table_id,
                                                                    std::string_view commit_id) {
  auto stmt = store.connection().prepare(
      "SELECT c.id, c.message, c.kind_json, c.scope_json, c.created_at_utc_ms, "
      "(SELECT m.manifest_id FROM vc_snapshot_manifests m WHERE m.workspace_id = c.workspace_id "
      "AND m.table_id = ?2 AND (m.commit_id = c.id OR m.manifest_id = c.snapshot_ref) LIMIT 1) "
      "FROM commits c JOIN commit_table_scope ts ON ts.workspace_id = c.workspace_id AND ts.commit_id = c.id "
      "WHERE c.workspace_id = ?1 AND ts.table_id = ?2 AND c.kind_json <> ?3 "
      "AND c.rowid > (SELECT rowid FROM commits WHERE id = ?4) ORDER BY c.rowid ASC LIMIT 5001");
  if (!stmt) return std::unexpected(stmt.error());
  std::string view_changed = commit_kind_json(CommitKind::ViewChanged);
  if (!bind_all(*stmt, store.workspace_id(), table_id, view_changed, commit_id)) return storage_failed();
  std::vector<LaterChange> changes;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    LaterChange change;
    change.commit_id = stmt->column_text(0);
    change.message = stmt->column_text(1);
    auto kind = decode_commit_kind(stmt->column_text(2));
    if (!kind) return std::unexpected(kind.error());
    change.kind = *kind;
    auto scope = decode_commit_scope_record(stmt->column_text(3));
    if (!scope) return storage_failed();
    change.job_id = std::move(scope->job_id);
    change.created_at_utc_ms = stmt->column_int64(4);
    change.manifest_id = stmt->column_optional_text(5);
    changes.push_back(std::move(change));
  }
  if (changes.size() > kLaterChangeLimit) return std::optional<std::vector<LaterChange>>();
  return std::optional<std::vector<LaterChange>>(std::move(changes));
}

Result<std::optional<std::string>> next_version_manifest(WorkspaceStore& store, std::string_view table_id,
                                                         const CommitRecord& chosen, const LaterChange& next) {
  if (!next.manifest_id) return std::optional<std::string>();
  Connection& c = store.connection();
  bool own_run = next.kind == CommitKind::ProviderResultsApplied && next.job_id.has_value();
  if (own_run) {
    // The version of an enrichment result may have been taken when its run
    // began, before the chosen change.
    auto later = query_optional_int(c,
                                    "SELECT created_at_utc_ms > ?3 FROM vc_snapshot_manifests WHERE workspace_id = ?1 "
                                    "AND manifest_id = ?2",
                                    store.workspace_id(), *next.manifest_id, chosen.created_at_utc_ms);
    if (!later) return std::unexpected(later.error());
    if (!*later || **later == 0) return std::optional<std::string>();
  }
  // Results another run wrote between the two commits are in no kept version.
  std::string sql =
      "SELECT EXISTS (SELECT 1 FROM run_job_queue_items i JOIN run_job_queue q ON q.run_id = i.run_id "
      "WHERE q.workspace_id = ?1 AND q.table_id = ?2 AND i.status IN ('succeeded', 'replayed') "
      "AND i.updated_at_utc_ms BETWEEN ?3 AND ?4 AND i.run_id ";
  sql += own_run ? "IS NOT ?5)" : "IS NOT NULL)";
  auto stmt = c.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (!bind_all(*stmt, store.workspace_id(), table_id, chosen.created_at_utc_ms, next.created_at_utc_ms)) {
    return storage_failed();
  }
  if (own_run && !stmt->bind(5, std::string_view(*next.job_id))) return storage_failed();
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  if (stmt->column_int64(0) != 0) return std::optional<std::string>();
  return next.manifest_id;
}

Result<bool> table_over_version_row_limit(WorkspaceStore& store, std::string_view table_id) {
  auto count = query_optional_int(store.connection(), "SELECT record_count FROM local_table_stats WHERE table_id = ?1",
                                  table_id);
  if (!count) return std::unexpected(count.error());
  return *count && **count > static_cast<std::int64_t>(kSnapshotRowLimit);
}

Result<std::variant<TableRestorePlan, Refusal>> plan_table_restore(WorkspaceStore& store, std::string_view table_id,
                                                                   std::string_view commit_id) {
  using Answer = std::variant<TableRestorePlan, Refusal>;
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto commit = require_commit(store, commit_id);
  if (!commit) return std::unexpected(commit.error());
  if (!commit_touches_table(*commit, table_id)) return Answer(refuse(refusals::kNotThisTable));
  auto running = enrichment_run_writing_table(store, table_id);
  if (!running) return std::unexpected(running.error());
  if (*running) return Answer(refuse(refusals::kEnrichmentRunning));
  auto later = later_table_changes(store, table_id, commit->id);
  if (!later) return std::unexpected(later.error());
  if (!*later) return Answer(refuse(refusals::kTooManyLaterChanges));
  if ((*later)->empty()) return Answer(refuse(refusals::kAlreadyCurrent));
  const LaterChange& next = (*later)->front();
  auto manifest = next_version_manifest(store, table_id, *commit, next);
  if (!manifest) return std::unexpected(manifest.error());
  if (*manifest) {
    auto version = load_table_version(store, **manifest);
    if (!version) return std::unexpected(version.error());
    if (!*version) return Answer(refuse(refusals::kNextVersionNotKept));
    return Answer(TableRestorePlan{std::move(*commit), std::move(**version)});
  }
  if (next.manifest_id) return Answer(refuse(refusals::kNextVersionNotKept));
  auto over = table_over_version_row_limit(store, table_id);
  if (!over) return std::unexpected(over.error());
  return Answer(refuse(*over ? refusals::kOverRowLimit : refusals::kNextVersionNotKept));
}

Result<std::optional<Refusal>> check_table_restore_point(WorkspaceStore& store, std::string_view table_id,
                                                         std::string_view commit_id) {
  auto commit = require_commit(store, commit_id);
  if (!commit) return std::unexpected(commit.error());
  if (!commit_touches_table(*commit, table_id)) return std::optional<Refusal>(refuse(refusals::kNotThisTable));
  if (commit->kind == CommitKind::ProviderResultsApplied) {
    return std::optional<Refusal>(refuse(refusals::kEnrichmentNotKept));
  }
  auto kept = version_before_commit(store, *commit, table_id);
  if (!kept) return std::unexpected(kept.error());
  if (*kept) return std::optional<Refusal>();
  if (commit_durability_tier(commit->kind, commit->message, commit->summary.counts()) != DurabilityTier::Primary) {
    return std::optional<Refusal>(refuse(refusals::kNotSignificant));
  }
  auto over = table_over_version_row_limit(store, table_id);
  if (!over) return std::unexpected(over.error());
  return std::optional<Refusal>(refuse(*over ? refusals::kOverRowLimit : refusals::kNoVersionBefore));
}

}  // namespace korvell::storage
