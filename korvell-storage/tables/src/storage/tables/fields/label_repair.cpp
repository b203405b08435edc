#include "storage/tables/fields/label_repair.hpp"

#include <algorithm>
#include <set>

#include "model/labels.hpp"
#include "model/unicode_text.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/fields/field_edit_guard.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

namespace {

std::string comparison_form(std::string_view label) { return model::unicode_lower(model::trim_unicode(label)); }

bool lists(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

Result<void> queue_field_sync_ops(WorkspaceStore& store, const CommitRecord& commit,
                                  const std::vector<std::pair<FieldDef, std::int64_t>>& changes,
                                  std::string_view table_id) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    std::vector<SyncOperation> ops;
    for (const auto& [field, position] : changes) {
      ops.push_back(sync_operation_for_commit(ws, commit, table_id, field, position));
    }
    return ops;
  });
}

Result<TableSchema> load_table_repairing_labels(WorkspaceStore& store, std::string_view table_id) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");

  std::vector<std::string> repeated_ids;
  {
    std::set<std::string> seen;
    for (const auto& field : (*table)->fields) {
      if (!seen.insert(comparison_form(field.label)).second) repeated_ids.push_back(field.id);
    }
  }
  if (repeated_ids.empty()) return std::move(**table);

  CommitScope scope = commit_scope_for_table(table_id);
  scope.field_ids = repeated_ids;
  CommitSummaryRecord summary;
  summary.fields_updated = repeated_ids.size();
  auto commit = prepare_change(
      store, ChangeSpec{std::string(kRepairLabelsMessage), CommitKind::FieldRenamed, std::move(scope), summary});
  if (!commit) return std::unexpected(commit.error());

  const std::string& workspace_id = store.workspace_id();
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (commit->kind != CommitKind::FieldRenamed) return invalid_value("commit kind");
  if (!lists(commit->scope.table_ids, table_id)) return invalid_value("commit scope");
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }

  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  std::set<std::string> seen_old;
  std::vector<std::string> accepted;
  std::vector<std::pair<FieldDef, std::int64_t>> changes;
  for (const auto& field : *fields) {
    if (seen_old.insert(comparison_form(field.label)).second) {
      accepted.push_back(field.label);
      continue;
    }
    std::string label = model::unique_label(field.label, accepted);
    if (label == field.label) continue;
    if (!commit->scope.field_ids.empty() && !lists(commit->scope.field_ids, field.id)) {
      return invalid_value("commit scope");
    }
    FieldDef renamed = field;
    renamed.label = label;
    accepted.push_back(label);
    changes.emplace_back(std::move(renamed), 0);
  }
  for (auto& [field, position] : changes) {
    auto positions = field_positions(store, table_id, field.id);
    if (!positions) return std::unexpected(positions.error());
    position = positions->field_position;
  }
  if (!changes.empty()) {
    auto now = now_utc_ms();
    if (!now) return std::unexpected(now.error());
    auto written = write_change(store, workspace_id, *commit, [&](Change& change) -> Result<void> {
      Connection& c = change.connection();
      for (const auto& [field, position] : changes) {
        if (auto ok =
                run_sql(c, "UPDATE local_fields SET label = ?1, updated_at_utc_ms = ?2 WHERE table_id = ?3 AND id = ?4",
                        field.label, *now, table_id, field.id);
            !ok) {
          return ok;
        }
        if (changed_rows(c) != 1) return invalid_value("field");
      }
      change.queue_sync([&] { return queue_field_sync_ops(store, *commit, changes, table_id); });
      return {};
    });
    if (!written) return std::unexpected(written.error());
  }
  auto repaired = load_table_with_fields(store, table_id);
  if (!repaired) return std::unexpected(repaired.error());
  if (!*repaired) return invalid_value("table");
  return std::move(**repaired);
}

}  // namespace korvell::storage
