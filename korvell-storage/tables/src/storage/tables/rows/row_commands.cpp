#include "storage/tables/rows/row_commands.hpp"

#include <limits>
#include <set>

#include "model/identifier.hpp"
#include "query/filter/filter_compiler.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"
#include "storage/tables/rows/dedupe/incoming_match.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/rows/row_deletion.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

using model::FieldTypeKind;

Result<std::string> add_row(WorkspaceStore& store, std::string_view table_id,
                            const std::vector<std::pair<std::string, model::CellValue>>& initial_values) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  auto position = table_record_count(store, table_id);
  if (!position) return std::unexpected(position.error());
  auto record_id = new_prefixed_id("record");
  if (!record_id) return std::unexpected(record_id.error());
  if (auto ok = record_ref(table_id, *record_id); !ok) return std::unexpected(ok.error());
  RecordRow record{*record_id, std::string(table_id), static_cast<std::int64_t>(*position), {}};
  // Read once for the checks here and the write.
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  for (const auto& [field_id, value] : initial_values) {
    const FieldDef* field = find_table_field(*fields, field_id);
    if (field != nullptr && field->type.is_computed()) return invalid_value("field");
    record.fields.insert_or_assign(field_id, value);
  }
  auto outcome = records_by_dedupe_keys(store, table_id, {record.fields}, nullptr);
  if (!outcome) return std::unexpected(outcome.error());
  if (!outcome->skipped_rows.empty()) return invalid_value("duplicate row");
  CommitSummaryRecord summary;
  summary.rows_added = 1;
  summary.rows_deleted = outcome->deleted_record_ids.size();
  summary.duplicates_removed = outcome->deleted_record_ids.size();
  auto commit = prepare_change(
      store, ChangeSpec{"Add row", CommitKind::ManualEditBatch, commit_scope_for_table(table_id), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = insert_row(store, store.workspace_id(), record, *fields, record.position, *commit,
                           outcome->deleted_record_ids);
      !ok) {
    return std::unexpected(ok.error());
  }
  return record.id;
}

Result<void> insert_row(WorkspaceStore& store, std::string_view workspace_id, const RecordRow& record,
                        const std::vector<FieldDef>& fields, std::int64_t position, const CommitRecord& commit,
                        const std::vector<std::string>& replaced) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (position < 0) return invalid_value("record position");
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, record.table_id); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = check_record_values(record, fields); !ok) return ok;
  FieldIdSet field_set = table_field_id_set(record.table_id, fields);
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  RecordCellPatch patch{record.id, {}};
  std::map<std::string, model::CellValue> synced;
  for (const auto& [field_id, value] : record.fields) {
    auto text = cell_value_text(value);
    if (!text) return std::unexpected(text.error());
    if (*text) patch.cells.push_back(CellChange{CellChange::Set{field_id, std::move(**text)}});
    synced.emplace(field_id, value);
  }

  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    std::uint64_t deleted = 0;
    if (!replaced.empty()) {
      auto removed = delete_records(change.connection(), record.table_id, replaced);
      if (!removed) return std::unexpected(removed.error());
      if (*removed != replaced.size()) return storage_failed();
      deleted = *removed;
    }
    if (auto ok = ensure_record_row(store, record.id, record.table_id, position - static_cast<std::int64_t>(deleted),
                                    *now, false);
        !ok) {
      return ok;
    }
    if (auto ok = apply_cell_patches(store, field_set, record.table_id, {patch}, *now); !ok) return ok;
    change.queue_sync(
        [&] { return queue_row_insert_sync_ops(store, commit, record.table_id, record.id, synced, replaced); });
    return {};
  });
}

namespace {

constexpr std::size_t kMaxSortKeys = 3;

// The sort is checked although the deletion does not depend on it: a
// selection made under a sort that no longer compiles is refused.
Result<void> check_sort(const model::SortSpec& sort, const std::vector<FieldDef>& fields) {
  if (sort.keys.size() > kMaxSortKeys) return invalid_value("sort keys");
  for (const auto& key : sort.keys) {
    if (find_table_field(fields, key.field_id) == nullptr) return invalid_value("sort field");
  }
  return {};
}

}  // namespace

Result<DeleteRowsOutcome> delete_rows_by_selection(WorkspaceStore& store, std::string_view table_id,
                                                   const model::FilterSpec& filter, const model::SortSpec& sort,
                                                   std::uint64_t selected_count) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  if (auto ok = check_sort(sort, *fields); !ok) return std::unexpected(ok.error());
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto compiled = query::compile_view_query_sql(filter.root, *fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  if (selected_count >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return invalid_value("selection count");
  }
  std::string sql = "SELECT r.id FROM local_records r " + compiled->join + " WHERE r.table_id = ? AND (" +
                    (compiled->where.sql.empty() ? std::string("1") : compiled->where.sql) + ") LIMIT ?";
  auto stmt = store.connection().prepare(sql);
  if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
  auto next = bind_sql_params(*stmt, 2, compiled->where.params);
  if (!next) return std::unexpected(next.error());
  if (!stmt->bind(*next, static_cast<std::int64_t>(selected_count + 1))) return storage_failed();
  auto ids = first_column_texts(*stmt);
  if (!ids) return std::unexpected(ids.error());
  if (ids->size() != selected_count) return invalid_value("selection: rows changed since select all");
  return delete_rows(store, table_id, *ids);
}

Result<DeleteRowsOutcome> delete_rows(WorkspaceStore& store, std::string_view table_id,
                                      const std::vector<std::string>& record_ids) {
  if (auto ok = validate_record_ids(record_ids); !ok) return std::unexpected(ok.error());
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  CommitSummaryRecord summary;
  summary.rows_deleted = record_ids.size();
  auto commit = prepare_change(store, ChangeSpec{"Delete rows", CommitKind::ManualEditBatch,
                                                 commit_scope_for_table(table_id), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  auto audit = delete_rows_audit_event(store.workspace_id(), table_id, record_ids, commit->id, *now);
  auto deleted = delete_rows_in_commit(store, store.workspace_id(), table_id, record_ids, *commit, audit);
  if (!deleted) return std::unexpected(deleted.error());
  return DeleteRowsOutcome{commit->id, *deleted};
}

}  // namespace korvell::storage
