#include "storage/tables/fields/column_deletion.hpp"

#include <algorithm>
#include <set>

#include "formula/compute/run_order.hpp"
#include "formula/formula_checks.hpp"
#include "model/enrichment_config.hpp"
#include "platform/json/value.hpp"
#include "query/sql_fragment.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_type_json.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "storage/tables/fields/field_edit_guard.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/search/search_scope.hpp"
#include "storage/tables/search/search_upkeep.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/view_columns.hpp"
#include "storage/tables/views/view_query.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

bool lists(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

SyncOperationPayload delete_field_payload(std::string_view table_id, std::string_view field_id) {
  return SyncOperationPayload{SyncOperationPayload::DeleteField{std::string(table_id), std::string(field_id)}};
}

Result<void> check_deletion_commit(const CommitRecord& commit, std::string_view table_id,
                                   const std::vector<std::string>& field_ids) {
  if (commit.kind != CommitKind::FieldDeleted) return invalid_value("commit kind");
  if (!lists(commit.scope.table_ids, table_id)) return invalid_value("commit scope");
  for (const auto& id : field_ids) {
    if (!lists(commit.scope.field_ids, id)) return invalid_value("commit scope");
  }
  return {};
}

Result<void> require_own_table(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id) {
  return ensure_table_in_workspace(store.connection(), workspace_id, table_id);
}

// The field row and its values go, and the positions after it close up.
Result<std::vector<std::string>> drop_field(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                            const FieldPositions& positions, std::int64_t now) {
  Connection& c = store.connection();
  auto changed_views = rewrite_view_filters(c, table_id, field_id, now);
  if (!changed_views) return changed_views;
  auto holds = field_holds_values(c, table_id, field_id);
  if (!holds) return std::unexpected(holds.error());
  if (auto ok = run_sql(c, "DELETE FROM local_fields WHERE table_id = ?1 AND id = ?2", table_id, field_id); !ok) {
    return std::unexpected(ok.error());
  }
  if (changed_rows(c) != 1) return invalid_value("field");
  if (*holds) {
    if (auto ok = purge_field_values(store, table_id, field_id, now); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = shift_field_positions(store, table_id, positions.field_position + 1, -1, now); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = shift_view_column_positions(store, table_id, positions.view_position + 1, -1, now); !ok) {
    return std::unexpected(ok.error());
  }
  return changed_views;
}

}  // namespace

std::vector<std::string> fields_read_by(const std::vector<FieldDef>& fields, const FieldDef& field) {
  if (const auto* formula = field.type.get_if<model::FieldType::Formula>()) {
    auto refs = formula::formula_text_field_refs(formula->definition.expression);
    return {refs.begin(), refs.end()};
  }
  if (field.type.is<model::FieldType::Enrichment>()) return formula::enrichment_field_inputs(fields, field.id);
  return {};
}

Result<bool> field_holds_values(Connection& connection, std::string_view table_id, std::string_view field_id) {
  auto type_text = query_optional_string(
      connection, "SELECT field_type_json FROM local_fields WHERE table_id = ?1 AND id = ?2", table_id, field_id);
  if (!type_text) return std::unexpected(type_text.error());
  if (!*type_text) return invalid_value("field");
  auto type = json_forms::field_type_from_stored_row(**type_text, std::nullopt);
  if (!type) return storage_failed();
  return type->kind() != model::FieldTypeKind::Formula;
}

Result<void> purge_field_values(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                std::int64_t now_ms) {
  auto json_path = field_json_path(field_id);
  if (!json_path) return std::unexpected(json_path.error());
  const std::string& path = *json_path;
  auto scope = search::column_scope(table_id, field_id);
  auto purged = search::write_with_search_upkeep(store, scope, [&]() -> Result<void> {
    return run_sql(store.connection(),
                   "UPDATE local_record_data SET fields = jsonb_remove(fields, ?1), updated_at_utc_ms = ?2 "
                   "WHERE table_id = ?3 AND json_extract(fields, ?1) IS NOT NULL",
                   path, now_ms, table_id);
  });
  if (!purged) return purged;
  return run_sql(store.connection(),
                 "DELETE FROM local_search_field_slots WHERE table_id = ?1 AND field_id = ?2 AND NOT EXISTS "
                 "(SELECT 1 FROM local_record_data WHERE table_id = ?1 AND json_extract(fields, ?3) IS NOT NULL)",
                 table_id, field_id, path);
}

Result<void> check_field_dependents(WorkspaceStore& store, std::string_view table_id,
                                    const std::vector<std::string>& removed_ids) {
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  const auto& fields = (*table)->fields;
  std::vector<model::FieldColumnRef> readers;
  for (const auto& field : fields) {
    if (lists(removed_ids, field.id)) continue;
    auto reads = fields_read_by(fields, field);
    bool reads_removed =
        std::any_of(reads.begin(), reads.end(), [&](const std::string& id) { return lists(removed_ids, id); });
    if (reads_removed) readers.push_back({field.id, field.label});
  }
  if (readers.empty()) return {};
  for (const auto& reader : readers) {
    auto kit = kit_name_for_field(store, reader.field_id);
    if (!kit) return std::unexpected(kit.error());
    if (*kit) return fail(ModelError::Kit{std::string(model::kKitReadsFieldReason), **kit});
  }
  return fail(ModelError::FieldInUse{std::move(readers)});
}

Result<void> queue_changed_view_sync_ops(WorkspaceStore& store, std::string_view table_id,
                                         const std::vector<std::string>& view_ids) {
  for (const auto& view_id : view_ids) {
    if (auto ok = queue_view_sync_operation(store, table_id, view_id); !ok) return ok;
  }
  return {};
}

Result<ColumnChange> delete_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id) {
  auto table = load_table_for_field_edit(store, table_id, field_id);
  if (!table) return std::unexpected(table.error());
  const FieldDef* field = find_table_field(table->fields, field_id);
  if (field == nullptr) return invalid_value("field");
  CommitScope scope = commit_scope_for_field(table_id, field_id);
  std::string message = "Delete column";
  if (const auto* enrichment = field->type.get_if<model::FieldType::Enrichment>()) {
    message = "Delete enrichment column";
    scope.provider_id = enrichment->config->provider_id;
  }
  CommitSummaryRecord summary;
  summary.note = commit_scope_field_entry(field->label, field->type);
  auto commit =
      prepare_change(store, ChangeSpec{std::move(message), CommitKind::FieldDeleted, std::move(scope), summary});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = remove_field(store, store.workspace_id(), table_id, field_id, *commit); !ok) {
    return std::unexpected(ok.error());
  }
  return ColumnChange{std::string(field_id), commit->id};
}

Result<void> remove_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          std::string_view field_id, const CommitRecord& commit) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (is_blank(field_id)) return fail(ModelError::EmptyValue{"field"});
  if (auto ok = check_deletion_commit(commit, table_id, {std::string(field_id)}); !ok) return ok;
  if (auto ok = require_own_table(store, workspace_id, table_id); !ok) return ok;
  if (auto ok = refuse_kit_field(store, field_id); !ok) return ok;
  auto count = table_field_count(store, table_id);
  if (!count) return std::unexpected(count.error());
  if (*count < 2) return invalid_value("field");
  if (auto ok = check_field_dependents(store, table_id, {std::string(field_id)}); !ok) return ok;
  auto positions = field_positions(store, table_id, field_id);
  if (!positions) return std::unexpected(positions.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    auto changed_views = drop_field(store, table_id, field_id, *positions, *now);
    if (!changed_views) return std::unexpected(changed_views.error());
    change.queue_sync([&store, &commit, table_id, field_id] {
      std::vector<SyncOperationPayload> payloads;
      payloads.push_back(delete_field_payload(table_id, field_id));
      return queue_sync_payloads(store, commit, std::string(table_id), std::move(payloads));
    });
    change.queue_sync([&store, table_id, views = std::move(*changed_views)] {
      return queue_changed_view_sync_ops(store, table_id, views);
    });
    return {};
  });
}

Result<std::string> delete_columns(WorkspaceStore& store, std::string_view table_id,
                                   const std::vector<std::string>& field_ids) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  if (field_ids.empty() || field_ids.size() > kMaxDeletedColumns) return invalid_value("fields");
  for (const auto& id : field_ids) {
    if (auto ok = require_identifier(id, "field"); !ok) return std::unexpected(ok.error());
  }
  CommitScope scope = commit_scope_for_table(table_id);
  scope.field_ids = field_ids;
  CommitSummaryRecord summary;
  summary.fields_updated = field_ids.size();
  auto commit =
      prepare_change(store, ChangeSpec{"Delete columns", CommitKind::FieldDeleted, std::move(scope), summary});
  if (!commit) return std::unexpected(commit.error());

  const std::string& workspace_id = store.workspace_id();
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  std::set<std::string_view> seen;
  for (const auto& id : field_ids) {
    if (is_blank(id)) return fail(ModelError::EmptyValue{"field"});
    if (!seen.insert(id).second) return invalid_value("field");
  }
  if (auto ok = check_deletion_commit(*commit, table_id, field_ids); !ok) return std::unexpected(ok.error());
  if (auto ok = require_own_table(store, workspace_id, table_id); !ok) return std::unexpected(ok.error());
  for (const auto& id : field_ids) {
    if (auto ok = refuse_kit_field(store, id); !ok) return std::unexpected(ok.error());
  }
  auto count = table_field_count(store, table_id);
  if (!count) return std::unexpected(count.error());
  if (*count <= static_cast<std::int64_t>(field_ids.size())) return invalid_value("fields");
  if (auto ok = check_field_dependents(store, table_id, field_ids); !ok) return std::unexpected(ok.error());

  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  std::set<std::string> changed_views;
  auto written = write_change(store, workspace_id, *commit, [&](Change& change) -> Result<void> {
    std::vector<std::pair<std::string, FieldPositions>> entries;
    for (const auto& id : field_ids) {
      auto positions = field_positions(store, table_id, id);
      if (!positions) return std::unexpected(positions.error());
      entries.emplace_back(id, *positions);
    }
    // Highest first, so that closing one gap leaves the positions still to use valid.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second.field_position > b.second.field_position; });
    for (const auto& [id, positions] : entries) {
      auto views = drop_field(store, table_id, id, positions, *now);
      if (!views) return std::unexpected(views.error());
      changed_views.insert(views->begin(), views->end());
    }
    change.queue_sync([&] {
      std::vector<SyncOperationPayload> payloads;
      for (const auto& id : field_ids) payloads.push_back(delete_field_payload(table_id, id));
      return queue_sync_payloads(store, *commit, std::string(table_id), std::move(payloads));
    });
    change.queue_sync([&] {
      return queue_changed_view_sync_ops(store, table_id, {changed_views.begin(), changed_views.end()});
    });
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return commit->id;
}

}  // namespace korvell::storage
