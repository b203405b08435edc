#include "storage/tables/rows/cell_edits.hpp"

#include <algorithm>

#include "formula/compute/formula_plan.hpp"
#include "model/cell_override.hpp"
#include "model/display_format.hpp"
#include "model/identifier.hpp"
#include "model/json_document.hpp"
#include "model/select_choices.hpp"
#include "model/unicode_text.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/regional_settings.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/search/search_upkeep.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

using model::CellValue;
using model::FieldTypeKind;

namespace {

constexpr std::size_t kClearScopeFields = 64;
constexpr std::size_t kClearScopeRecords = 32;

Result<void> require_record_and_field_ids(std::string_view record_id, std::string_view field_id) {
  if (!model::is_valid_identifier(record_id)) return invalid_value("record");
  if (!model::is_valid_identifier(field_id)) return invalid_value("field");
  return {};
}

CommitSummaryRecord one_cell_summary() {
  CommitSummaryRecord summary;
  summary.rows_updated = 1;
  summary.cells_updated = 1;
  return summary;
}

// The value the field's formula computes for the record, without the
// field's own stored cell; a failure is the empty value.
CellValue computed_source(const formula::FormulaPlan& plan, const RecordRow& record, std::string_view field_id) {
  formula::FormulaRow row;
  for (const auto& [id, value] : record.fields) {
    if (id != field_id) row.emplace(id, value);
  }
  auto value = formula::compute_field_with_fresh_state(plan, row, field_id);
  return value ? *value : CellValue::null();
}

CellValue evaluate_field(const formula::FormulaPlan& plan, const RecordRow& record, std::string_view field_id) {
  formula::FormulaRow row(record.fields.begin(), record.fields.end());
  auto value = formula::compute_field_with_fresh_state(plan, row, field_id);
  return value ? *value : CellValue::null();
}

const std::string* input_text(const CellInput& input) {
  if (const auto* typed = std::get_if<model::CellEditValue::TypedText>(&input.value)) return &typed->text;
  if (const auto* text = std::get_if<model::CellEditValue::Text>(&input.value)) return &text->text;
  return nullptr;
}

Result<std::int64_t> field_position(WorkspaceStore& store, std::string_view table_id, std::string_view field_id) {
  return query_int(store.connection(), "SELECT position FROM local_fields WHERE id = ?1 AND table_id = ?2", field_id,
                   table_id);
}

}  // namespace

std::set<std::string> distinct_record_ids(const std::vector<CellWrite>& cells) {
  std::set<std::string> ids;
  for (const auto& c : cells) ids.insert(c.record_id);
  return ids;
}

std::vector<std::string> first_ids(const std::set<std::string>& ids, std::size_t n) {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    if (out.size() == n) break;
    out.push_back(id);
  }
  return out;
}

std::set<std::string> pasted_text_fields(const std::vector<FieldDef>& fields,
                                         const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::set<std::string> out;
  for (const auto& [field_id, text] : pairs) {
    const FieldDef* field = find_table_field(fields, field_id);
    if (field != nullptr && field->type.kind() == FieldTypeKind::Text && !is_blank(text)) out.insert(field_id);
  }
  return out;
}

Result<std::pair<std::string, std::size_t>> clear_cells(WorkspaceStore& store, std::string_view table_id,
                                                        const std::vector<CellRef>& cells) {
  std::set<std::string> records;
  std::set<std::string> fields;
  // Refused arguments must not leave a restore point behind: the protocol
  // checks them before the commit is prepared.
  auto check_arguments = [&]() -> Result<void> {
    if (cells.empty() || cells.size() > kMaxCellsPerWrite) return invalid_value("cells");
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const auto& c : cells) {
      if (auto ok = require_record_and_field_ids(c.record_id, c.field_id); !ok) return ok;
      if (!seen.emplace(c.record_id, c.field_id).second) return invalid_value("cell");
      records.insert(c.record_id);
      fields.insert(c.field_id);
    }
    return {};
  };
  if (auto ok = check_arguments(); !ok) return std::unexpected(ok.error());
  CommitScope scope = commit_scope_for_table(table_id);
  scope.field_ids = first_ids(fields, kClearScopeFields);
  scope.record_sample_ids = first_ids(records, kClearScopeRecords);
  CommitSummaryRecord summary;
  summary.rows_updated = records.size();
  summary.cells_updated = cells.size();
  auto commit = prepare_change(
      store, ChangeSpec{"Clear cells", CommitKind::ManualEditBatch, std::move(scope), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  std::vector<CellWrite> writes;
  writes.reserve(cells.size());
  for (const auto& c : cells) writes.push_back(CellWrite{c.record_id, c.field_id, CellValue::null()});
  auto written =
      write_cells(store, store.workspace_id(), table_id, writes, *commit, std::nullopt, ComputedCells::Refuse);
  if (!written) return std::unexpected(written.error());
  return std::make_pair(commit->id, cells.size());
}

Result<void> write_cell_value(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                              const std::vector<FieldDef>& fields, std::string_view record_id,
                              std::string_view field_id, const CellValue& value, const CommitRecord& commit) {
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) {
    return std::unexpected(ok.error());
  }
  const FieldDef* field = find_table_field(fields, field_id);
  if (field == nullptr) return invalid_value("field");
  if (field->type.kind() == FieldTypeKind::Json && value.is_json()) {
    if (auto ok = model::parse_json_document(value.as_json()); !ok) return std::unexpected(ok.error());
  } else if (auto ok = model::check_cell_json_type(value, field->type); !ok) {
    return ok;
  }
  auto text = cell_value_text(value);
  if (!text) return std::unexpected(text.error());
  std::map<std::string, CellValue> cells{{std::string(field_id), value}};
  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    auto written = *text ? search::write_cell_values(store, search::table_field_set(table_id, fields), table_id,
                                                     record_id, field_id, **text, *now)
                         : search::clear_cell_value(store, record_id, field_id);
    if (!written) return written;
    change.queue_sync([&] {
      return queue_sync_batch(store, commit, [&](const std::string& ws) {
        return cell_sync_operations(ws, commit, table_id, record_id, cells);
      });
    });
    return {};
  });
}

Result<CellEditResult> set_cell_value(WorkspaceStore& store, std::string_view record_id, std::string_view field_id,
                                      const CellInput& input) {
  if (auto ok = require_record_and_field_ids(record_id, field_id); !ok) return std::unexpected(ok.error());
  auto table_id = record_table_id(store, record_id);
  if (!table_id) return std::unexpected(table_id.error());
  auto fields = load_table_fields(store, *table_id);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* field = find_table_field(*fields, field_id);
  if (field == nullptr) return invalid_value("field");

  if (field->type.kind() == FieldTypeKind::Formula) {
    if (const std::string* text = input_text(input)) return edit_computed_cell(store, record_id, field_id, *text);
    if (std::holds_alternative<model::CellEditValue::Empty>(input.value)) {
      return edit_computed_cell(store, record_id, field_id, std::nullopt);
    }
    return invalid_value("computed field");
  }
  model::FieldType type = field->type;
  if (const auto* typed = std::get_if<model::CellEditValue::TypedText>(&input.value);
      typed != nullptr && typed->text.find(',') != std::string::npos) {
    auto settings = load_regional_settings(store);
    if (!settings) return std::unexpected(settings.error());
    type = model::apply_regional_defaults(type, *settings);
  }
  auto value = model::convert_cell_edit(input, type);
  if (!value) return std::unexpected(value.error());
  auto commit = prepare_change(store, ChangeSpec{"Update cell", CommitKind::ManualEditBatch,
                                                 commit_scope_for_field(*table_id, field_id), one_cell_summary()});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = check_cell_size(*value); !ok) return std::unexpected(ok.error());
  if (auto ok = write_cell_value(store, store.workspace_id(), *table_id, *fields, record_id, field_id, *value, *commit);
      !ok) {
    return std::unexpected(ok.error());
  }
  return CellEditResult{*table_id, commit->id, std::move(*value)};
}

Result<CellEditResult> edit_computed_cell(WorkspaceStore& store, std::string_view record_id, std::string_view field_id,
                                          const std::optional<std::string>& text) {
  if (auto ok = require_record_and_field_ids(record_id, field_id); !ok) return std::unexpected(ok.error());
  auto table_id = record_table_id(store, record_id);
  if (!table_id) return std::unexpected(table_id.error());
  auto table = load_table_with_fields(store, *table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  const FieldDef* field = find_table_field((*table)->fields, field_id);
  if (field == nullptr || field->type.kind() != FieldTypeKind::Formula) return invalid_value("computed field");

  auto plan = formula::compile_table_formulas((*table)->fields);
  CellValue cell;
  std::string trimmed = text ? trim_text(*text) : std::string();
  if (!trimmed.empty()) {
    auto record = load_record(store, record_id);
    if (!record) return std::unexpected(record.error());
    if (!*record) return invalid_value("record");
    cell = model::make_override_cell(CellValue::text(trimmed), computed_source(plan, **record, field_id));
  }
  auto commit = prepare_change(store, ChangeSpec{"Edit computed cell", CommitKind::ManualEditBatch,
                                                 commit_scope_for_field(*table_id, field_id), one_cell_summary()});
  if (!commit) return std::unexpected(commit.error());
  std::vector<CellWrite> writes{CellWrite{std::string(record_id), std::string(field_id), cell}};
  if (auto ok = write_cells(store, store.workspace_id(), *table_id, writes, *commit, std::nullopt,
                            ComputedCells::AllowOverrides);
      !ok) {
    return std::unexpected(ok.error());
  }
  auto record = load_record(store, record_id);
  if (!record) return std::unexpected(record.error());
  if (!*record) return invalid_value("record");
  return CellEditResult{*table_id, commit->id, evaluate_field(plan, **record, field_id)};
}

Result<std::optional<std::string>> replace_cell_override(WorkspaceStore& store, std::string_view table_id,
                                                         const std::vector<std::string>& record_ids) {
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  auto plan = formula::compile_table_formulas((*table)->fields);
  std::vector<const FieldDef*> formulas;
  for (const auto& f : (*table)->fields) {
    if (f.type.kind() == FieldTypeKind::Formula) formulas.push_back(&f);
  }
  std::vector<CellWrite> removals;
  std::size_t examined = 0;
  for (const auto& record_id : record_ids) {
    if (examined++ == kMaxOverrideCleanupRecords) break;
    auto record = load_record(store, record_id);
    if (!record) return std::unexpected(record.error());
    if (!*record) continue;
    for (const FieldDef* field : formulas) {
      auto stored = (*record)->fields.find(field->id);
      if (stored == (*record)->fields.end()) continue;
      auto override_cell = model::parse_override_cell(stored->second);
      if (!override_cell) continue;
      CellValue source = computed_source(plan, **record, field->id);
      if (model::source_fingerprint(source) != override_cell->source) {
        removals.push_back(CellWrite{record_id, field->id, CellValue::null()});
      }
    }
  }
  if (removals.empty()) return std::optional<std::string>();
  CommitSummaryRecord summary;
  summary.rows_updated = 1;
  summary.cells_updated = removals.size();
  auto commit = prepare_change(store, ChangeSpec{"Source updated, your edit replaced", CommitKind::ManualEditBatch,
                                                 commit_scope_for_table(table_id), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = write_cells(store, store.workspace_id(), table_id, removals, *commit, std::nullopt,
                            ComputedCells::AllowOverrides);
      !ok) {
    return std::unexpected(ok.error());
  }
  return std::optional<std::string>(commit->id);
}

Result<CellEditResult> update_cell(WorkspaceStore& store, std::string_view record_id, std::string_view field_id,
                                   const std::vector<std::string>& chosen,
                                   const std::optional<std::string>& new_option) {
  if (auto ok = require_record_and_field_ids(record_id, field_id); !ok) return std::unexpected(ok.error());
  auto table_id = record_table_id(store, record_id);
  if (!table_id) return std::unexpected(table_id.error());
  auto fields = load_table_fields(store, *table_id);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* found = find_table_field(*fields, field_id);
  if (found == nullptr) return invalid_value("field");
  if (!found->type.is_select()) return invalid_value("field type");
  FieldDef field = *found;
  bool single = field.type.kind() == FieldTypeKind::SingleSelect;
  auto& choices = field.type.select_config()->choices;

  std::vector<std::string> selection;
  for (const auto& id : chosen) {
    if (std::find(selection.begin(), selection.end(), id) == selection.end()) selection.push_back(id);
  }
  bool added = false;
  if (new_option && !is_blank(*new_option)) {
    std::string name = trim_text(*new_option);
    std::string key = model::unicode_lower(name);
    std::optional<std::string> option_id;
    for (const auto& choice : choices) {
      if (model::unicode_lower(trim_text(choice.name)) == key) {
        option_id = choice.id;
        break;
      }
    }
    if (!option_id) {
      auto id = new_prefixed_id("choice");
      if (!id) return std::unexpected(id.error());
      auto color = static_cast<model::ChoiceColor>(choices.size() % 10);
      choices.push_back(model::SelectChoice{color, *id, name});
      option_id = *id;
      added = true;
    }
    if (single) selection.clear();
    if (std::find(selection.begin(), selection.end(), *option_id) == selection.end()) selection.push_back(*option_id);
  }
  for (const auto& id : selection) {
    bool known = std::any_of(choices.begin(), choices.end(), [&](const auto& c) { return c.id == id; });
    if (!known) return invalid_value("select choice");
  }
  CellValue value;
  if (single) {
    if (selection.size() > 1) return invalid_value("select choice");
    if (!selection.empty()) value = CellValue::text(selection.front());
  } else {
    value = model::choice_ids_to_json(selection);
  }
  if (!added) {
    CellInput input;
    if (value.is_text()) {
      input.value = model::CellEditValue::Text{value.as_text()};
    } else if (value.is_json()) {
      input.value = model::CellEditValue::JsonText{value.as_json()};
    } else {
      input.value = model::CellEditValue::Empty{};
    }
    return set_cell_value(store, record_id, field_id, input);
  }

  if (auto ok = model::validate_field_type(field.type); !ok) return std::unexpected(ok.error());
  if (auto ok = check_cell_size(value); !ok) return std::unexpected(ok.error());
  CommitSummaryRecord summary = one_cell_summary();
  summary.fields_updated = 1;
  auto commit = prepare_change(store, ChangeSpec{"Update cell", CommitKind::ManualEditBatch,
                                                 commit_scope_for_field(*table_id, field_id), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  auto position = field_position(store, *table_id, field_id);
  if (!position) return std::unexpected(position.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  std::map<std::string, CellValue> cells{{std::string(field_id), value}};
  auto written = write_change(store, store.workspace_id(), *commit, [&](Change& change) -> Result<void> {
    if (auto ok = insert_field(store, *table_id, field, *position, *now); !ok) return ok;
    auto reread = load_table_fields(store, *table_id);
    if (!reread) return std::unexpected(reread.error());
    FieldIdSet field_set = table_field_id_set(*table_id, *reread);
    if (auto ok = record_ref(*table_id, record_id); !ok) return std::unexpected(ok.error());
    auto cell_change = cell_change_for(std::string(field_id), value);
    if (!cell_change) return std::unexpected(cell_change.error());
    RecordCellPatch patch{std::string(record_id), {std::move(*cell_change)}};
    if (auto ok = apply_cell_patches(store, field_set, *table_id, {patch}, *now); !ok) return ok;
    change.queue_sync([&] {
      return queue_sync_batch(store, *commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
        std::vector<SyncOperation> ops{sync_operation_for_commit(ws, *commit, *table_id, field, *position)};
        auto cell_ops = cell_sync_operations(ws, *commit, *table_id, record_id, cells);
        if (!cell_ops) return std::unexpected(cell_ops.error());
        for (auto& op : *cell_ops) ops.push_back(std::move(op));
        return ops;
      });
    });
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return CellEditResult{*table_id, commit->id, std::move(value)};
}

}  // namespace korvell::storage
