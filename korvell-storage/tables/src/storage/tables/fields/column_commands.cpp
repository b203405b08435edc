#include "storage/tables/fields/column_commands.hpp"

#include <algorithm>

#include "model/labels.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/text_length.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "storage/tables/fields/field_edit_guard.hpp"
#include "storage/tables/fields/label_repair.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/active_view.hpp"

namespace korvell::storage {

namespace {

bool lists(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

CommitSummaryRecord field_summary(std::optional<std::string> note, bool added) {
  CommitSummaryRecord summary;
  summary.note = std::move(note);
  (added ? summary.fields_added : summary.fields_updated) = 1;
  return summary;
}

Result<ColumnChange> create_new_column(WorkspaceStore& store, std::string_view table_id, const TableSchema& table,
                                       std::int64_t position, const std::optional<std::string>& label,
                                       const model::FieldType& type, std::string message) {
  auto definition = new_field_definition(table.fields, label, type);
  if (!definition) return std::unexpected(definition.error());
  auto commit = prepare_change(
      store, ChangeSpec{std::move(message), CommitKind::FieldAdded, commit_scope_for_field(table_id, definition->id),
                        field_summary(commit_scope_field_entry(definition->label, type), true)});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = create_field(store, store.workspace_id(), table_id, *definition, position, *commit); !ok) {
    return std::unexpected(ok.error());
  }
  return ColumnChange{definition->id, commit->id};
}

}  // namespace

std::string_view field_type_tag(model::FieldTypeKind kind) {
  static constexpr std::string_view kTags[] = {"text",  "number",  "boolean",       "date",
                                               "json",  "formula", "enrichment",    "url",
                                               "email", "phone",   "single_select", "multi_select"};
  return kTags[static_cast<std::size_t>(kind)];
}

std::optional<std::string> commit_scope_field_entry(std::string_view label, const model::FieldType& type) {
  std::string_view trimmed = model::trim_unicode(label);
  if (trimmed.empty()) return std::nullopt;
  std::string_view tag = field_type_tag(type.kind());
  std::string entry(platform::unicode::truncate_bytes(trimmed, kMaxScopeNoteBytes - 1 - tag.size()));
  entry += '|';
  entry += tag;
  return entry;
}

Result<void> check_field_label(std::string_view label) {
  if (label.size() > kMaxFieldLabelBytes) return invalid_value("field label");
  return model::validate_label_text("field label", label);
}

Result<FieldDef> new_field_definition(const std::vector<FieldDef>& fields, const std::optional<std::string>& label,
                                      const model::FieldType& type) {
  const std::uint64_t next = fields.size() + 1;
  std::string text = label && !is_blank(*label) ? *label : "Field " + std::to_string(next);
  if (auto ok = check_field_label(text); !ok) return std::unexpected(ok.error());
  std::vector<std::string> labels, keys;
  for (const auto& f : fields) {
    labels.push_back(f.label);
    keys.push_back(f.key);
  }
  std::string unique = model::unique_label(text, labels);
  auto key = model::unique_field_key(unique, keys, next);
  if (!key) return std::unexpected(key.error());
  auto id = new_prefixed_id("field");
  if (!id) return std::unexpected(id.error());
  FieldDef definition{std::move(*id), std::move(*key), std::move(unique), type};
  if (auto ok = require_identifier(definition.id, "field"); !ok) return std::unexpected(ok.error());
  if (auto ok = require_identifier(definition.key, "field key"); !ok) return std::unexpected(ok.error());
  if (auto ok = check_field_label(definition.label); !ok) return std::unexpected(ok.error());
  return definition;
}

Result<std::int64_t> insert_position(WorkspaceStore& store, const TableSchema& table, std::string_view anchor_field_id,
                                     ColumnSide side) {
  auto layout = active_view_columns(store, table.id);
  if (!layout) return std::unexpected(layout.error());
  std::vector<std::pair<std::int64_t, std::string_view>> order;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    std::int64_t key = static_cast<std::int64_t>(i);
    for (const auto& column : *layout) {
      if (column.field_id == table.fields[i].id) {
        key = column.position;
        break;
      }
    }
    order.emplace_back(key, table.fields[i].id);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].second == anchor_field_id) {
      return static_cast<std::int64_t>(i) + (side == ColumnSide::Right ? 1 : 0);
    }
  }
  return invalid_value("field");
}

Result<ColumnChange> add_column(WorkspaceStore& store, std::string_view table_id,
                                const std::optional<std::string>& label, const model::FieldType& type) {
  auto table = load_table_repairing_labels(store, table_id);
  if (!table) return std::unexpected(table.error());
  return create_new_column(store, table_id, *table, static_cast<std::int64_t>(table->fields.size()), label, type,
                           "Add column");
}

Result<ColumnChange> insert_column(WorkspaceStore& store, std::string_view table_id, std::string_view anchor_field_id,
                                   ColumnSide side, const std::optional<std::string>& label,
                                   const model::FieldType& type) {
  if (auto ok = require_identifier(anchor_field_id, "field"); !ok) return std::unexpected(ok.error());
  auto table = load_table_repairing_labels(store, table_id);
  if (!table) return std::unexpected(table.error());
  auto position = insert_position(store, *table, anchor_field_id, side);
  if (!position) return std::unexpected(position.error());
  return create_new_column(store, table_id, *table, *position, label, type, "Insert column");
}

Result<ColumnChange> rename_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                   std::string_view label) {
  if (auto ok = check_field_label(label); !ok) return std::unexpected(ok.error());
  auto table = load_table_for_field_edit(store, table_id, field_id);
  if (!table) return std::unexpected(table.error());
  const FieldDef* field = find_table_field(table->fields, field_id);
  if (field == nullptr) return invalid_value("field");
  auto commit = prepare_change(
      store, ChangeSpec{"Rename column", CommitKind::FieldRenamed, commit_scope_for_field(table_id, field_id),
                        field_summary(commit_scope_field_entry(label, field->type), false)});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = rename_field(store, store.workspace_id(), table_id, field_id, label, *commit); !ok) {
    return std::unexpected(ok.error());
  }
  return ColumnChange{std::string(field_id), commit->id};
}

Result<void> rename_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          std::string_view field_id, std::string_view label, const CommitRecord& commit) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (is_blank(field_id)) return fail(ModelError::EmptyValue{"field"});
  if (auto ok = check_field_label(label); !ok) return ok;
  if (commit.kind != CommitKind::FieldRenamed) return invalid_value("commit kind");
  if (!lists(commit.scope.table_ids, table_id) || !lists(commit.scope.field_ids, field_id)) {
    return invalid_value("commit scope");
  }
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = refuse_kit_field(store, field_id); !ok) return ok;
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* field = find_table_field(*fields, field_id);
  if (field == nullptr) return invalid_value("field");
  FieldDef renamed = *field;
  renamed.label = unique_field_label(label, *fields, std::string(field_id));
  auto positions = field_positions(store, table_id, field_id);
  if (!positions) return std::unexpected(positions.error());
  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    Connection& c = change.connection();
    if (auto ok = check_table_field_limits(store, table_id, {renamed}); !ok) return ok;
    auto now = now_utc_ms();
    if (!now) return std::unexpected(now.error());
    if (auto ok =
            run_sql(c, "UPDATE local_fields SET label = ?1, updated_at_utc_ms = ?2 WHERE table_id = ?3 AND id = ?4",
                    renamed.label, *now, table_id, field_id);
        !ok) {
      return ok;
    }
    if (changed_rows(c) != 1) return invalid_value("field");
    change.queue_sync(
        [&] { return queue_commit_sync_op(store, commit, table_id, renamed, positions->field_position); });
    return {};
  });
}

}  // namespace korvell::storage
