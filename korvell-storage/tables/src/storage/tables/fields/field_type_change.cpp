#include "storage/tables/fields/field_type_change.hpp"

#include <functional>
#include <set>

#include "model/unicode_text.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/fields/field_edit_guard.hpp"
#include "storage/tables/rows/record_rows.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::CellCoercion;
using model::CellValue;
using model::FieldType;

namespace {

inline constexpr std::size_t kMaxInferredChoices = 500;
inline constexpr std::size_t kChoicePaletteSize = 10;

using StoredValueVisitor = std::function<Result<void>(const std::string& record_id, const CellValue& value)>;

// Every non-empty stored value of the field, read under its current type,
// in record id order.
Result<void> for_each_stored_value(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                                   const StoredValueVisitor& visit) {
  auto path = field_json_path(field.id);
  if (!path) return std::unexpected(path.error());
  FieldTypeMap types{{field.id, field.type}};
  std::vector<std::pair<std::string, std::string>> values;
  {
    auto stmt = store.connection().cached(
        "SELECT record_id, fields -> ?1 FROM local_record_data WHERE table_id = ?2 AND fields -> ?1 IS NOT NULL "
        "ORDER BY record_id");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = bind_all(**stmt, *path, table_id); !ok) return ok;
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      values.emplace_back((*stmt)->column_text(0), (*stmt)->column_text(1));
    }
  }
  for (const auto& [record_id, value_json] : values) {
    if (!json::parse(value_json)) return invalid_value("record fields");
    // The field's own reading of one stored value, through the record reader.
    std::string object = "{" + json::write(json::Value(field.id)) + ":" + value_json + "}";
    auto cells = decode_record_fields(object, types, true);
    if (!cells) return std::unexpected(cells.error());
    auto cell = cells->find(field.id);
    if (cell == cells->end() || cell->second.is_null()) continue;
    if (auto ok = visit(record_id, cell->second); !ok) return ok;
  }
  return {};
}

bool is_blank_outcome(const CellCoercion& c) {
  if (std::holds_alternative<CellCoercion::Empty>(c.outcome)) return true;
  const auto* value = std::get_if<CellValue>(&c.outcome);
  return value != nullptr && value->is_null();
}

bool is_emptied_outcome(const CellCoercion& c) {
  return std::holds_alternative<CellCoercion::NotConvertible>(c.outcome);
}

Result<std::vector<model::SelectChoice>> infer_choices(WorkspaceStore& store, std::string_view table_id,
                                                       const FieldDef& field, bool multi) {
  std::vector<std::string> candidates;
  std::set<std::string> seen;
  auto collected =
      for_each_stored_value(store, table_id, field, [&](const std::string&, const CellValue& value) -> Result<void> {
        if (candidates.size() > kMaxInferredChoices) return {};
        auto text = model::coerce_cell_input(value, field.type, FieldType::Text{});
        if (!text) return std::unexpected(text.error());
        const auto* cell = std::get_if<CellValue>(&text->outcome);
        if (cell == nullptr || !cell->is_text()) return {};
        std::vector<std::string_view> pieces;
        std::string_view whole = cell->as_text();
        if (multi) {
          std::size_t start = 0;
          while (true) {
            std::size_t comma = whole.find(',', start);
            pieces.push_back(
                whole.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
          }
        } else {
          pieces.push_back(whole);
        }
        for (auto piece : pieces) {
          std::string trimmed(model::trim_unicode(piece));
          if (multi && trimmed.empty()) continue;
          if (candidates.size() > kMaxInferredChoices) break;
          if (seen.insert(model::unicode_lower(trimmed)).second) candidates.push_back(trimmed);
        }
        return {};
      });
  if (!collected) return std::unexpected(collected.error());
  std::vector<model::SelectChoice> choices;
  std::set<std::string> names;
  for (const auto& candidate : candidates) {
    std::string name(model::trim_unicode(candidate));
    if (name.empty() || !names.insert(model::unicode_lower(name)).second) continue;
    if (choices.size() == kMaxInferredChoices || name.size() > model::kMaxChoiceNameBytes) {
      return invalid_value("select choices");
    }
    auto id = new_prefixed_id("choice");
    if (!id) return std::unexpected(id.error());
    auto color = static_cast<model::ChoiceColor>(choices.size() % kChoicePaletteSize);
    choices.push_back(model::SelectChoice{color, std::move(*id), std::move(name)});
  }
  if (auto ok = model::validate_select_choices(choices); !ok) return std::unexpected(ok.error());
  return choices;
}

// The checks and planning shared by the change and its dry run.
struct PlannedChange {
  FieldDef field;
  FieldType planned;
};

Result<PlannedChange> plan_change(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                  const FieldType& new_type, bool refuse_same_type) {
  if (new_type.is_computed()) return invalid_value("field type");
  auto field = resolve_convertible_field(store, table_id, field_id);
  if (!field) return std::unexpected(field.error());
  if (refuse_same_type && field->type == new_type) return invalid_value("field type");
  auto planned = plan_field_type(store, table_id, *field, new_type);
  if (!planned) return std::unexpected(planned.error());
  if (auto ok = model::validate_field_type(*planned); !ok) return std::unexpected(ok.error());
  return PlannedChange{std::move(*field), std::move(*planned)};
}

Result<std::vector<SyncOperation>> type_change_operations(const std::string& workspace_id, const CommitRecord& commit,
                                                          std::string_view table_id, const FieldDef& field,
                                                          std::int64_t position, bool values_converted,
                                                          const std::map<std::string, CellValue>& written) {
  std::vector<SyncOperation> ops{sync_operation_for_commit(workspace_id, commit, table_id, field, position)};
  if (values_converted) {
    ops.front().payload = SyncOperationPayload{
        SyncOperationPayload::ConvertField{std::string(table_id), field, position, kConverterVersion}};
  }
  for (const auto& [record_id, value] : written) {
    auto cell_ops = cell_sync_operations(workspace_id, commit, table_id, record_id, {{field.id, value}});
    if (!cell_ops) return std::unexpected(cell_ops.error());
    for (auto& op : *cell_ops) ops.push_back(std::move(op));
  }
  return ops;
}

}  // namespace

Result<FieldDef> resolve_convertible_field(WorkspaceStore& store, std::string_view table_id,
                                           std::string_view field_id) {
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* field = find_table_field(*fields, field_id);
  if (field == nullptr) return invalid_value("field");
  if (field->type.is_computed()) return invalid_value("field type");
  return *field;
}

Result<FieldType> plan_field_type(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                                  const FieldType& new_type) {
  const model::SelectConfig* target = new_type.select_config();
  if (target == nullptr || !target->choices.empty()) return new_type;
  FieldType planned = new_type;
  if (const model::SelectConfig* own = field.type.select_config()) {
    // Between the two select kinds the choices travel; within one kind an
    // empty list stays empty.
    if (field.type.kind() != new_type.kind()) planned.select_config()->choices = own->choices;
    return planned;
  }
  auto choices = infer_choices(store, table_id, field, new_type.kind() == model::FieldTypeKind::MultiSelect);
  if (!choices) return std::unexpected(choices.error());
  planned.select_config()->choices = std::move(*choices);
  return planned;
}

bool is_format_only_change(const FieldType& old_type, const FieldType& new_type) {
  if (old_type.is<FieldType::Number>() && new_type.is<FieldType::Number>()) return true;
  const auto* old_date = old_type.get_if<FieldType::Date>();
  const auto* new_date = new_type.get_if<FieldType::Date>();
  if (old_date == nullptr || new_date == nullptr) return false;
  return !(old_date->options.include_time && !new_date->options.include_time);
}

Result<std::vector<ConversionEntry>> convert_field_values(WorkspaceStore& store, std::string_view table_id,
                                                          const FieldDef& field, const FieldType& target) {
  std::vector<ConversionEntry> entries;
  auto visited = for_each_stored_value(store, table_id, field,
                                       [&](const std::string& record_id, const CellValue& value) -> Result<void> {
                                         auto converted = model::coerce_cell_input(value, field.type, target);
                                         if (!converted) return std::unexpected(converted.error());
                                         entries.push_back(ConversionEntry{record_id, value, std::move(*converted)});
                                         return {};
                                       });
  if (!visited) return std::unexpected(visited.error());
  return entries;
}

Result<FieldTypeChangeResult> change_field_type(WorkspaceStore& store, std::string_view table_id,
                                                std::string_view field_id, const FieldType& new_type,
                                                bool from_agent_tool, std::string_view message) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (auto ok = refuse_kit_field(store, field_id); !ok) return std::unexpected(ok.error());
  auto change = plan_change(store, table_id, field_id, new_type, true);
  if (!change) return std::unexpected(change.error());
  std::vector<ConversionEntry> entries;
  bool values_converted = !is_format_only_change(change->field.type, change->planned);
  if (values_converted) {
    auto converted = convert_field_values(store, table_id, change->field, change->planned);
    if (!converted) return std::unexpected(converted.error());
    entries = std::move(*converted);
  }
  return apply_field_type_change(store, table_id, change->field, change->planned, entries, values_converted,
                                 from_agent_tool, message);
}

Result<FieldTypeChangePreview> preview_field_type_change(WorkspaceStore& store, std::string_view table_id,
                                                         std::string_view field_id, const FieldType& new_type) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto change = plan_change(store, table_id, field_id, new_type, false);
  if (!change) return std::unexpected(change.error());
  if (is_format_only_change(change->field.type, change->planned)) return FieldTypeChangePreview{};
  model::TypeChangeTally tally;
  auto visited = for_each_stored_value(
      store, table_id, change->field, [&](const std::string& record_id, const CellValue& value) -> Result<void> {
        auto converted = model::coerce_cell_input(value, change->field.type, change->planned);
        if (!converted) return std::unexpected(converted.error());
        model::type_change_tally_add(tally, record_id, value, *converted);
        return {};
      });
  if (!visited) return std::unexpected(visited.error());
  auto finished = model::type_change_tally_finish(std::move(tally));
  return FieldTypeChangePreview{std::move(finished.samples), finished.converted, finished.not_convertible,
                                finished.emptied};
}

Result<FieldTypeChangeResult> apply_field_type_change(WorkspaceStore& store, std::string_view table_id,
                                                      const FieldDef& field, const FieldType& new_type,
                                                      const std::vector<ConversionEntry>& entries,
                                                      bool values_converted, bool from_agent_tool,
                                                      std::string_view message) {
  if (auto ok = refuse_kit_field(store, field.id); !ok) return std::unexpected(ok.error());
  std::uint64_t converted = 0, emptied = 0;
  for (const auto& entry : entries) {
    if (is_emptied_outcome(entry.after)) {
      ++emptied;
    } else if (!is_blank_outcome(entry.after)) {
      ++converted;
    }
  }
  CommitSummaryRecord summary;
  summary.note = field.label + "|" + std::string(field_type_tag(field.type.kind())) + "|" +
                 std::string(field_type_tag(new_type.kind()));
  summary.fields_updated = 1;
  summary.cells_updated = converted;
  summary.outcomes_empty = emptied;
  auto commit = prepare_change(
      store, ChangeSpec{std::string(message), CommitKind::FieldTypeChanged, commit_scope_for_field(table_id, field.id),
                        summary, from_agent_tool ? ChangeOrigin::AgentTool : ChangeOrigin::User});
  if (!commit) return std::unexpected(commit.error());

  FieldDef changed = field;
  changed.type = new_type;
  auto positions = field_positions(store, table_id, field.id);
  if (!positions) return std::unexpected(positions.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  std::map<std::string, CellValue> written;
  auto changed_ok = write_change(store, store.workspace_id(), *commit, [&](Change& change) -> Result<void> {
    if (auto ok = insert_field(store, table_id, changed, positions->field_position, *now); !ok) return ok;
    auto fields = load_table_fields(store, table_id);
    if (!fields) return std::unexpected(fields.error());

    std::vector<RecordCellPatch> patches;
    for (const auto& entry : entries) {
      const auto* value = std::get_if<CellValue>(&entry.after.outcome);
      if (value != nullptr && !value->is_null()) {
        auto value_json = cell_value_json(*value);
        if (!value_json) return std::unexpected(value_json.error());
        if (*value_json) {
          patches.push_back({entry.record_id, {CellChange{CellChange::Set{field.id, json::write(**value_json)}}}});
          written[entry.record_id] = *value;
          continue;
        }
      }
      patches.push_back({entry.record_id, {CellChange{CellChange::Clear{field.id}}}});
      written[entry.record_id] = CellValue::null();
    }
    if (!patches.empty()) {
      if (auto ok = apply_cell_patches(store, table_field_id_set(table_id, *fields), table_id, patches, *now); !ok) {
        return ok;
      }
    }
    change.queue_sync([&] {
      return queue_sync_batch(store, *commit, [&](const std::string& ws) {
        return type_change_operations(ws, *commit, table_id, changed, positions->field_position, values_converted,
                                      written);
      });
    });
    return {};
  });
  if (!changed_ok) return std::unexpected(changed_ok.error());
  return FieldTypeChangeResult{field.id, commit->id};
}

Result<FieldType> field_type_with_options(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                          const std::vector<SelectOptionEdit>& edits) {
  auto field = resolve_convertible_field(store, table_id, field_id);
  if (!field) return std::unexpected(field.error());
  const model::SelectConfig* current = field->type.select_config();
  if (current == nullptr) return invalid_value("field type");
  std::vector<model::SelectChoice> choices;
  std::set<std::string> named;
  for (const auto& edit : edits) {
    std::string id;
    if (edit.id) {
      bool exists = std::any_of(current->choices.begin(), current->choices.end(),
                                [&](const model::SelectChoice& c) { return c.id == *edit.id; });
      if (!exists || !named.insert(*edit.id).second) return invalid_value("select choice");
      id = *edit.id;
    } else {
      auto fresh = new_prefixed_id("choice");
      if (!fresh) return std::unexpected(fresh.error());
      id = std::move(*fresh);
    }
    choices.push_back(model::SelectChoice{edit.color, std::move(id), std::string(model::trim_unicode(edit.name))});
  }
  if (auto ok = model::validate_select_choices(choices); !ok) return std::unexpected(ok.error());
  FieldType result = field->type;
  result.select_config()->choices = std::move(choices);
  return result;
}

Result<std::optional<FieldTypeChangeResult>> edit_select_options(WorkspaceStore& store, std::string_view table_id,
                                                                 std::string_view field_id,
                                                                 const std::vector<SelectOptionEdit>& edits) {
  auto type = field_type_with_options(store, table_id, field_id, edits);
  if (!type) return std::unexpected(type.error());
  auto field = resolve_convertible_field(store, table_id, field_id);
  if (!field) return std::unexpected(field.error());
  if (field->type == *type) return std::optional<FieldTypeChangeResult>();
  auto changed = change_field_type(store, table_id, field_id, *type, false, kEditOptionsMessage);
  if (!changed) return std::unexpected(changed.error());
  return std::optional<FieldTypeChangeResult>(std::move(*changed));
}

}  // namespace korvell::storage
