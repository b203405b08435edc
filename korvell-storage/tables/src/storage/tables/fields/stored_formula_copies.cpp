#include "storage/tables/fields/stored_formula_copies.hpp"

#include "formula/compute/formula_plan.hpp"
#include "model/labels.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "storage/tables/fields/field_edit_guard.hpp"
#include "storage/tables/fields/formula_columns.hpp"
#include "storage/tables/rows/record_rows.hpp"

namespace korvell::storage {

namespace json = platform::json;
using formula::FormulaOutputType;
using model::CellCoercion;
using model::CellValue;
using model::FieldType;

namespace {

bool is_blank_coercion(const CellCoercion& c) {
  if (std::holds_alternative<CellCoercion::Empty>(c.outcome)) return true;
  const auto* value = std::get_if<CellValue>(&c.outcome);
  return value != nullptr && value->is_null();
}

// A value that already has the stored type's own kind is kept as it is.
bool fits_as_is(const CellValue& value, const FieldType& type) {
  switch (type.kind()) {
    case model::FieldTypeKind::Text:
      return value.is_text();
    case model::FieldTypeKind::Number:
      return value.is_number();
    case model::FieldTypeKind::Boolean:
      return value.is_boolean();
    case model::FieldTypeKind::Date:
      return value.is_date();
    default:
      return false;
  }
}

Result<std::vector<RecordRow>> table_records(WorkspaceStore& store, std::string_view table_id) {
  std::vector<RecordRow> records;
  auto visited = for_each_table_record(store, table_id, [&](const RecordRow& row) -> Result<void> {
    records.push_back(row);
    return {};
  });
  if (!visited) return std::unexpected(visited.error());
  return records;
}

Result<const FieldDef*> formula_field(const std::vector<FieldDef>& fields, std::string_view field_id) {
  const FieldDef* field = find_table_field(fields, field_id);
  if (field == nullptr) return invalid_value("field");
  if (!field->type.is<FieldType::Formula>()) return invalid_value("formula field");
  return field;
}

}  // namespace

FieldType stored_type_for_formula(const model::FormulaDefinition& definition, const std::vector<FieldDef>& fields,
                                  std::optional<FormulaOutputType> output_type) {
  enum class Family { Text, Number, Boolean, Date };
  Family family = Family::Text;
  bool with_time = false;
  if (output_type) {
    switch (*output_type) {
      case FormulaOutputType::Number:
      case FormulaOutputType::Currency:
      case FormulaOutputType::Percent:
        family = Family::Number;
        break;
      case FormulaOutputType::Date:
        family = Family::Date;
        break;
      case FormulaOutputType::DateTime:
        family = Family::Date;
        with_time = true;
        break;
      case FormulaOutputType::Text:
        family = Family::Text;
        break;
      case FormulaOutputType::Boolean:
        family = Family::Boolean;
        break;
    }
  } else if (definition.result_type) {
    switch (*definition.result_type) {
      case model::FormulaResultType::Number:
        family = Family::Number;
        break;
      case model::FormulaResultType::Boolean:
        family = Family::Boolean;
        break;
      case model::FormulaResultType::Text:
        family = Family::Text;
        break;
      case model::FormulaResultType::Date:
        family = Family::Date;
        break;
    }
  } else if (auto kind = formula::infer_formula_kind(definition.expression, fields, 0, formula::InferMode::Grid)) {
    switch (*kind) {
      case formula::ExprKind::Number:
        family = Family::Number;
        break;
      case formula::ExprKind::Boolean:
        family = Family::Boolean;
        break;
      case formula::ExprKind::Date:
        family = Family::Date;
        break;
      case formula::ExprKind::DateTime:
        family = Family::Date;
        with_time = true;
        break;
      default:
        family = Family::Text;
        break;
    }
  }
  switch (family) {
    case Family::Number: {
      const auto* format = definition.format ? std::get_if<model::NumberFormat>(&*definition.format) : nullptr;
      return FieldType::Number{format != nullptr ? *format : model::NumberFormat{}};
    }
    case Family::Date: {
      const auto* options = definition.format ? std::get_if<model::DateOptions>(&*definition.format) : nullptr;
      model::DateOptions plain;
      plain.include_time = with_time;
      return FieldType::Date{options != nullptr ? *options : plain};
    }
    case Family::Boolean:
      return FieldType::Boolean{};
    case Family::Text:
      break;
  }
  return FieldType::Text{};
}

Result<std::vector<ConversionEntry>> compute_stored_values(const TableSchema& table, std::string_view field_id,
                                                           const FieldType& stored_type,
                                                           const std::vector<RecordRow>& records) {
  formula::FormulaPlan plan = formula::compile_table_formulas(table.fields);
  std::vector<ConversionEntry> entries;
  entries.reserve(records.size());
  for (const auto& record : records) {
    formula::FormulaRow row(record.fields.begin(), record.fields.end());
    formula::RowEvalState state;
    auto computed = formula::compute_formula_field(plan, row, field_id, state);
    ConversionEntry entry{record.id, CellValue::null(), CellCoercion{CellCoercion::Empty{}}};
    if (computed) {
      entry.before = *computed;
      const CellValue& value = *computed;
      bool empty_text = value.is_text() && value.as_text().empty();
      if (value.is_null() || empty_text) {
        // blank
      } else if (fits_as_is(value, stored_type)) {
        entry.after = CellCoercion{value};
      } else {
        auto coerced = model::convert_cell_value_to_type(value, stored_type);
        if (!coerced) return std::unexpected(coerced.error());
        entry.after = std::move(*coerced);
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

ConversionCounts count_conversion_outcomes(const std::vector<ConversionEntry>& entries) {
  ConversionCounts counts;
  for (const auto& entry : entries) {
    if (std::holds_alternative<CellCoercion::NotConvertible>(entry.after.outcome)) {
      ++counts.emptied;
    } else if (is_blank_coercion(entry.after)) {
      ++counts.blank;
    } else {
      ++counts.converted;
    }
  }
  return counts;
}

Result<FieldTypeChangeResult> convert_to_stored_field(WorkspaceStore& store, std::string_view table_id,
                                                      std::string_view field_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  auto field = formula_field(*fields, field_id);
  if (!field) return std::unexpected(field.error());
  FieldDef source = **field;
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  if (auto ok = ensure_not_waterfall_column((*table)->fields, field_id); !ok) return std::unexpected(ok.error());
  const auto& definition = source.type.get_if<FieldType::Formula>()->definition;
  FieldType stored = stored_type_for_formula(definition, (*table)->fields, std::nullopt);
  auto records = table_records(store, table_id);
  if (!records) return std::unexpected(records.error());
  auto entries = compute_stored_values(**table, field_id, stored, *records);
  if (!entries) return std::unexpected(entries.error());
  return apply_field_type_change(store, table_id, source, stored, *entries, false, false, "Convert to stored field");
}

Result<ColumnChange> duplicate_as_stored_field(WorkspaceStore& store, std::string_view table_id,
                                               std::string_view field_id,
                                               std::optional<FormulaOutputType> output_type) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  const TableSchema& schema = **table;
  auto field = formula_field(schema.fields, field_id);
  if (!field) return std::unexpected(field.error());
  if (auto ok = ensure_not_waterfall_column(schema.fields, field_id); !ok) return std::unexpected(ok.error());
  const auto& definition = (*field)->type.get_if<FieldType::Formula>()->definition;
  FieldType stored = stored_type_for_formula(definition, schema.fields, output_type);
  std::string label = unique_field_label((*field)->label, schema.fields, std::nullopt);
  std::vector<std::string> keys;
  for (const auto& f : schema.fields) keys.push_back(f.key);
  auto key = model::unique_field_key(label, keys, schema.fields.size() + 1);
  if (!key) return std::unexpected(key.error());
  auto id = new_prefixed_id("field");
  if (!id) return std::unexpected(id.error());
  FieldDef copy{std::move(*id), std::move(*key), std::move(label), stored};
  if (auto ok = check_field_label(copy.label); !ok) return std::unexpected(ok.error());
  if (auto ok = validate_field_def(copy); !ok) return std::unexpected(ok.error());
  auto position = insert_position(store, schema, field_id, ColumnSide::Right);
  if (!position) return std::unexpected(position.error());
  auto records = table_records(store, table_id);
  if (!records) return std::unexpected(records.error());
  auto entries = compute_stored_values(schema, field_id, stored, *records);
  if (!entries) return std::unexpected(entries.error());
  ConversionCounts counts = count_conversion_outcomes(*entries);

  CommitSummaryRecord summary;
  summary.note = commit_scope_field_entry(copy.label, stored);
  summary.fields_added = 1;
  summary.cells_updated = counts.converted;
  summary.outcomes_empty = counts.emptied;
  auto commit = prepare_change(store, ChangeSpec{"Duplicate as stored field", CommitKind::FieldAdded,
                                                 commit_scope_for_field(table_id, copy.id), summary});
  if (!commit) return std::unexpected(commit.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  // Kept outside the write step: the queued sync step reads them after it.
  std::map<std::string, CellValue> written;
  std::vector<std::pair<FieldDef, std::int64_t>> shifted;
  auto written_ok = write_change(store, store.workspace_id(), *commit, [&](Change& change) -> Result<void> {
    if (auto ok = shift_field_positions(store, table_id, *position, 1, *now); !ok) return std::unexpected(ok.error());
    if (auto ok = shift_view_column_positions(store, table_id, *position, 1, *now); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = insert_field(store, table_id, copy, *position, *now); !ok) return std::unexpected(ok.error());
    auto fields = load_table_fields(store, table_id);
    if (!fields) return std::unexpected(fields.error());

    std::vector<RecordCellPatch> patches;
    for (const auto& entry : *entries) {
      const auto* value = std::get_if<CellValue>(&entry.after.outcome);
      if (value == nullptr || value->is_null()) continue;
      auto value_json = cell_value_json(*value);
      if (!value_json) return std::unexpected(value_json.error());
      if (!*value_json) continue;
      patches.push_back({entry.record_id, {CellChange{CellChange::Set{copy.id, json::write(**value_json)}}}});
      written[entry.record_id] = *value;
    }
    if (!patches.empty()) {
      if (auto ok = apply_cell_patches(store, table_field_id_set(table_id, *fields), table_id, patches, *now); !ok) {
        return std::unexpected(ok.error());
      }
    }
    for (const auto& f : *fields) {
      if (f.id == copy.id) continue;
      auto positions = field_positions(store, table_id, f.id);
      if (!positions) return std::unexpected(positions.error());
      if (positions->field_position > *position) shifted.emplace_back(f, positions->field_position);
    }
    change.queue_sync([&] {
      return queue_sync_batch(store, *commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
        std::vector<SyncOperation> ops{sync_operation_for_commit(ws, *commit, table_id, copy, *position)};
        for (const auto& [f, p] : shifted) ops.push_back(sync_operation_for_commit(ws, *commit, table_id, f, p));
        for (const auto& [record_id, value] : written) {
          auto cell_ops = cell_sync_operations(ws, *commit, table_id, record_id, {{copy.id, value}});
          if (!cell_ops) return std::unexpected(cell_ops.error());
          for (auto& op : *cell_ops) ops.push_back(std::move(op));
        }
        return ops;
      });
    });
    return {};
  });
  if (!written_ok) return std::unexpected(written_ok.error());
  return ColumnChange{copy.id, commit->id};
}

}  // namespace korvell::storage
