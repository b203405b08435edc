#include "storage/tables/fields/field_creation.hpp"

#include <algorithm>

#include "model/labels.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

std::string unique_field_label(std::string_view label, const std::vector<FieldDef>& fields,
                               const std::optional<std::string>& own_field_id) {
  std::vector<std::string> labels;
  for (const auto& f : fields) {
    if (!own_field_id || f.id != *own_field_id) labels.push_back(f.label);
  }
  return model::unique_label(label, labels);
}

Result<void> shift_field_positions(WorkspaceStore& store, std::string_view table_id, std::int64_t from,
                                   std::int64_t delta, std::int64_t now) {
  return run_sql(store.connection(),
                 "UPDATE local_fields SET position = position + ?3, updated_at_utc_ms = ?4 "
                 "WHERE table_id = ?1 AND position >= ?2",
                 table_id, from, delta, now);
}

Result<void> shift_view_column_positions(WorkspaceStore& store, std::string_view table_id, std::int64_t from,
                                         std::int64_t delta, std::int64_t now) {
  return run_sql(store.connection(),
                 "UPDATE local_view_columns SET position = position + ?3, updated_at_utc_ms = ?4 "
                 "WHERE table_id = ?1 AND position >= ?2",
                 table_id, from, delta, now);
}

Result<void> create_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          const FieldDef& field, std::int64_t position, const CommitRecord& commit) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (auto ok = check_short_label(field.label, "field label"); !ok) return ok;
  if (auto ok = validate_field_def(field); !ok) return ok;
  if (commit.kind != CommitKind::FieldAdded) return invalid_value("commit kind");
  const auto& scope = commit.scope;
  if (std::find(scope.table_ids.begin(), scope.table_ids.end(), table_id) == scope.table_ids.end() ||
      std::find(scope.field_ids.begin(), scope.field_ids.end(), field.id) == scope.field_ids.end()) {
    return invalid_value("commit scope");
  }
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  auto count = table_field_count(store, table_id);
  if (!count) return std::unexpected(count.error());
  if (position < 0 || position > *count) return invalid_value("field position");
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldDef written = field;
  written.label = unique_field_label(field.label, *fields, field.id);
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    if (auto ok = shift_field_positions(store, table_id, position, 1, *now); !ok) return ok;
    if (auto ok = shift_view_column_positions(store, table_id, position, 1, *now); !ok) return ok;
    if (auto ok = insert_field(store, table_id, written, position, *now); !ok) return ok;
    change.queue_sync([&] { return queue_commit_sync_op(store, commit, table_id, written, position); });
    return {};
  });
}

}  // namespace korvell::storage
