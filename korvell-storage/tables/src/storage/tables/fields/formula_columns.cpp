#include "storage/tables/fields/formula_columns.hpp"

#include <algorithm>

#include "formula/compute/formula_plan.hpp"
#include "formula/field_names.hpp"
#include "query/filter/waterfall.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/regional_settings.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "storage/tables/fields/field_edit_guard.hpp"
#include "storage/tables/fields/field_update.hpp"
#include "storage/tables/fields/label_repair.hpp"

namespace korvell::storage {

using formula::FormulaOutputType;

namespace {

constexpr std::string_view kWaterfallReason = "this column belongs to a waterfall: change it with Edit waterfall";

struct FormulaField {
  TableSchema table;
  FieldDef field;
  std::int64_t position = 0;
  model::FormulaDefinition definition;
};

Result<FormulaField> load_formula_field(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                        bool refuse_waterfall) {
  auto table = load_table_for_field_edit(store, table_id, field_id);
  if (!table) return std::unexpected(table.error());
  if (refuse_waterfall) {
    if (auto ok = ensure_not_waterfall_column(table->fields, field_id); !ok) return std::unexpected(ok.error());
  }
  for (std::size_t i = 0; i < table->fields.size(); ++i) {
    const FieldDef& field = table->fields[i];
    if (field.id != field_id) continue;
    const auto* formula = field.type.get_if<model::FieldType::Formula>();
    if (formula == nullptr) return invalid_value("formula field");
    return FormulaField{std::move(*table), field, static_cast<std::int64_t>(i), formula->definition};
  }
  return invalid_value("field");
}

Result<ColumnChange> commit_field_rewrite(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                                          std::int64_t position, std::string message) {
  CommitSummaryRecord summary;
  summary.fields_updated = 1;
  auto commit = prepare_change(store, ChangeSpec{std::move(message), CommitKind::ManualEditBatch,
                                                 commit_scope_for_field(table_id, field.id), summary});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok =
          update_field(store, store.workspace_id(), table_id, field, static_cast<std::uint64_t>(position), *commit);
      !ok) {
    return std::unexpected(ok.error());
  }
  return ColumnChange{field.id, commit->id};
}

Result<std::string> workspace_currency(WorkspaceStore& store) {
  auto settings = load_regional_settings(store);
  if (!settings) return std::unexpected(settings.error());
  return settings->currency;
}

}  // namespace

Result<void> ensure_not_waterfall_column(const std::vector<FieldDef>& fields, std::string_view field_id) {
  for (const auto& waterfall : query::detect_waterfalls(fields)) {
    bool step = std::find(waterfall.step_field_ids.begin(), waterfall.step_field_ids.end(), field_id) !=
                waterfall.step_field_ids.end();
    if (waterfall.merged_field_id == field_id || step) {
      return fail(ModelError::InvalidArgument{std::string("field_id"), std::string(kWaterfallReason)});
    }
  }
  return {};
}

std::optional<FormulaOutputType> current_output_type(const model::FormulaDefinition& definition) {
  if (!definition.result_type) return std::nullopt;
  switch (*definition.result_type) {
    case model::FormulaResultType::Boolean:
      return FormulaOutputType::Boolean;
    case model::FormulaResultType::Text:
      return FormulaOutputType::Text;
    case model::FormulaResultType::Date: {
      const auto* options = definition.format ? std::get_if<model::DateOptions>(&*definition.format) : nullptr;
      return options != nullptr && options->include_time ? FormulaOutputType::DateTime : FormulaOutputType::Date;
    }
    case model::FormulaResultType::Number: {
      const auto* number = definition.format ? std::get_if<model::NumberFormat>(&*definition.format) : nullptr;
      if (number != nullptr && number->percent) return FormulaOutputType::Percent;
      if (number != nullptr && number->currency) return FormulaOutputType::Currency;
      return FormulaOutputType::Number;
    }
  }
  return std::nullopt;
}

Result<void> refuse_formula_cycle(std::string_view field_id, std::string_view expression,
                                  const std::vector<FieldDef>& fields) {
  formula::FormulaReferenceGraph graph;
  for (const auto& field : fields) {
    if (field.id == field_id) continue;
    if (const auto* f = field.type.get_if<model::FieldType::Formula>()) {
      graph[field.id] = formula::formula_text_field_refs(f->definition.expression);
    }
  }
  auto cycle = formula::find_formula_cycle(std::string(field_id), formula::formula_text_field_refs(expression), graph);
  if (!cycle) return {};
  std::string path;
  for (const auto& id : *cycle) {
    if (!path.empty()) path += " -> ";
    const FieldDef* field = find_table_field(fields, id);
    path += field != nullptr ? "{" + field->label + "}" : id;
  }
  return fail(ModelError::InvalidFormulaExpression{"the formula would read itself: " + path});
}

Result<ColumnChange> create_formula_column(WorkspaceStore& store, std::string_view table_id, std::string_view label,
                                           std::string_view expression,
                                           const std::vector<std::string>& referenced_field_ids,
                                           std::optional<FormulaOutputType> output_type) {
  if (auto ok = check_field_label(label); !ok) return std::unexpected(ok.error());
  auto table = load_table_repairing_labels(store, table_id);
  if (!table) return std::unexpected(table.error());
  auto stored = formula::resolve_formula_field_names(expression, referenced_field_ids, table->fields);
  if (!stored) return std::unexpected(stored.error());
  model::FormulaDefinition definition;
  definition.expression = stored->expression;
  definition.referenced_field_ids = stored->referenced_field_ids;
  if (auto ok = formula::validate_formula_definition(definition); !ok) return std::unexpected(ok.error());
  auto currency = workspace_currency(store);
  if (!currency) return std::unexpected(currency.error());
  auto typed = formula::check_formula_value_type(definition, output_type, std::nullopt, table->fields, *currency);
  if (!typed) return std::unexpected(typed.error());
  model::FieldType type = model::FieldType::Formula{std::move(*typed)};
  auto field = new_field_definition(table->fields, std::string(label), type);
  if (!field) return std::unexpected(field.error());
  CommitSummaryRecord summary;
  summary.note = commit_scope_field_entry(field->label, type);
  summary.fields_added = 1;
  auto commit = prepare_change(store, ChangeSpec{"Create formula column", CommitKind::FieldAdded,
                                                 commit_scope_for_field(table_id, field->id), summary});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = create_field(store, store.workspace_id(), table_id, *field,
                             static_cast<std::int64_t>(table->fields.size()), *commit);
      !ok) {
    return std::unexpected(ok.error());
  }
  return ColumnChange{field->id, commit->id};
}

Result<ColumnChange> update_formula_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                           std::string_view expression,
                                           const std::vector<std::string>& referenced_field_ids,
                                           std::optional<FormulaOutputType> output_type) {
  auto currency = workspace_currency(store);
  if (!currency) return std::unexpected(currency.error());
  auto current = load_formula_field(store, table_id, field_id, true);
  if (!current) return std::unexpected(current.error());
  auto present = current_output_type(current->definition);
  auto stored = formula::resolve_formula_field_names(expression, referenced_field_ids, current->table.fields);
  if (!stored) return std::unexpected(stored.error());
  model::FormulaDefinition definition;
  definition.expression = stored->expression;
  definition.referenced_field_ids = stored->referenced_field_ids;
  if (auto ok = formula::validate_formula_definition(definition); !ok) return std::unexpected(ok.error());
  definition.format = current->definition.format;
  definition.result_type = current->definition.result_type;
  auto typed = formula::check_formula_value_type(definition, output_type, present, current->table.fields, *currency);
  if (!typed) return std::unexpected(typed.error());
  if (auto ok = refuse_formula_cycle(field_id, typed->expression, current->table.fields); !ok) {
    return std::unexpected(ok.error());
  }
  FieldDef field = current->field;
  field.type = model::FieldType::Formula{std::move(*typed)};
  return commit_field_rewrite(store, table_id, field, current->position, "Update formula column");
}

Result<ColumnChange> format_formula_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                           const std::optional<model::FormulaFormat>& format) {
  auto current = load_formula_field(store, table_id, field_id, false);
  if (!current) return std::unexpected(current.error());
  model::FormulaDefinition definition = current->definition;
  definition.format = format;
  if (auto ok = formula::validate_formula_definition(definition); !ok) return std::unexpected(ok.error());
  FieldDef field = current->field;
  field.type = model::FieldType::Formula{std::move(definition)};
  return commit_field_rewrite(store, table_id, field, current->position, "Format formula column");
}

}  // namespace korvell::storage
