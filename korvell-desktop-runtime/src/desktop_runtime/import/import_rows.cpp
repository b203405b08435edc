#include "desktop_runtime/import/import_rows.hpp"

#include <set>

#include "model/labels.hpp"
#include "model/new_id.hpp"
#include "model/select_config.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::desktop_runtime {

namespace {

using model::ModelError;

bool is_identifier(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  for (unsigned char c : text) {
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

ModelError csv_row_error() { return ModelError::invalid_value("csv row"); }

model::ModelResult<std::vector<model::SelectChoice>> gather_choices(const CsvReaderFactory& open_reader,
                                                                    std::size_t column, bool multi) {
  auto reader = open_reader();
  if (!reader) return std::unexpected(csv_row_error());
  std::vector<model::SelectChoice> choices;
  std::set<std::string> seen;
  auto add = [&](std::string_view raw) -> model::ModelResult<void> {
    std::string_view value = platform::unicode::trim(raw);
    if (value.empty()) return {};
    if (!seen.insert(platform::unicode::to_lower(value)).second) return {};
    if (value.size() > model::kMaxChoiceNameBytes || choices.size() >= model::kMaxSelectChoices) {
      return std::unexpected(ModelError::invalid_value("select choices"));
    }
    auto id = model::new_prefixed_id("choice");
    if (!id) return std::unexpected(id.error());
    choices.push_back(
        model::SelectChoice{static_cast<model::ChoiceColor>(choices.size() % 10), std::move(*id), std::string(value)});
    return {};
  };
  for (;;) {
    auto record = reader->next();
    if (!record) return std::unexpected(csv_row_error());
    if (!*record) break;
    if ((*record)->size() <= column) continue;
    std::string_view field = (**record)[column];
    if (!multi) {
      if (auto ok = add(field); !ok) return std::unexpected(ok.error());
      continue;
    }
    std::size_t start = 0;
    for (;;) {
      std::size_t comma = field.find(',', start);
      if (auto ok = add(field.substr(start, comma == std::string_view::npos ? comma : comma - start)); !ok) {
        return std::unexpected(ok.error());
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  if (auto ok = model::validate_select_choices(choices); !ok) return std::unexpected(ok.error());
  return choices;
}

bool holds_value(const model::CellValue& cell) {
  if (cell.is_null()) return false;
  if (const auto* text = cell.if_text()) return !platform::unicode::trim(*text).empty();
  return true;
}

}  // namespace

model::ModelResult<model::CellValue> import_cell_value(std::string_view value, const storage::FieldDef& field,
                                                       std::map<std::string, std::uint64_t>& misfits) {
  auto parsed = model::parse_cell_text(value, field.type, field.key);
  if (!parsed) return std::unexpected(parsed.error());
  if (!*parsed) {
    ++misfits[field.id];
    return model::CellValue::null();
  }
  return std::move(**parsed);
}

model::ModelResult<ImportPlan> build_import_rows(const std::string& table_id, const CsvReaderFactory& open_reader,
                                                 std::size_t header_count,
                                                 const std::vector<ImportColumnMapping>& mappings,
                                                 const std::vector<storage::FieldDef>& fields) {
  ImportPlan plan;
  plan.table_id = table_id;
  std::map<std::string, storage::FieldDef, std::less<>> by_id;
  std::vector<std::string> labels;
  for (const auto& field : fields) {
    by_id.emplace(field.id, field);
    labels.push_back(field.label);
  }
  std::map<std::string, std::string, std::less<>> id_by_key;

  for (std::size_t column = 0; column < mappings.size(); ++column) {
    const auto* wanted = std::get_if<ImportColumnMapping::NewField>(&mappings[column].target);
    if (wanted == nullptr) continue;
    model::FieldType type = wanted->field_type;
    if (auto* config = type.select_config(); config != nullptr && config->choices.empty()) {
      auto choices = gather_choices(open_reader, column, type.is<model::FieldType::MultiSelect>());
      if (!choices) return std::unexpected(choices.error());
      config->choices = std::move(*choices);
    }
    auto id = model::new_prefixed_id("field");
    if (!id) return std::unexpected(id.error());
    std::string label = model::unique_label(wanted->label, labels);
    if (!is_identifier(*id)) return std::unexpected(ModelError::invalid_value("field"));
    if (!is_identifier(wanted->key)) return std::unexpected(ModelError::invalid_value("field key"));
    if (label.size() > 80) return std::unexpected(ModelError::invalid_value("field label"));
    if (auto ok = model::validate_label_text("field label", label); !ok) return std::unexpected(ok.error());
    storage::FieldDef def{*id, wanted->key, label, std::move(type)};
    labels.push_back(label);
    id_by_key[wanted->key] = def.id;
    by_id.emplace(def.id, def);
    plan.new_fields.push_back(std::move(def));
  }

  // The field each column writes, resolved once.
  std::vector<const storage::FieldDef*> targets(mappings.size(), nullptr);
  for (std::size_t column = 0; column < mappings.size(); ++column) {
    std::string_view id;
    if (const auto* existing = std::get_if<ImportColumnMapping::ExistingField>(&mappings[column].target)) {
      id = existing->field_id;
    } else if (const auto* added = std::get_if<ImportColumnMapping::NewField>(&mappings[column].target)) {
      auto found = id_by_key.find(added->key);
      if (found == id_by_key.end()) return std::unexpected(ModelError::invalid_value("import field"));
      id = found->second;
    } else {
      continue;
    }
    auto field = by_id.find(id);
    if (field == by_id.end()) return std::unexpected(ModelError::invalid_value("import field"));
    targets[column] = &field->second;
  }

  auto reader = open_reader();
  if (!reader) return std::unexpected(csv_row_error());
  for (;;) {
    auto record = reader->next();
    if (!record) return std::unexpected(csv_row_error());
    if (!*record) break;
    const auto& values = **record;
    if (values.size() != header_count) return std::unexpected(csv_row_error());
    storage::RecordRow row;
    auto id = model::new_prefixed_id("record");
    if (!id) return std::unexpected(id.error());
    row.id = std::move(*id);
    row.table_id = table_id;
    bool keep = false;
    for (std::size_t column = 0; column < targets.size(); ++column) {
      const auto* field = targets[column];
      if (field == nullptr) continue;
      const std::string& value = column < values.size() ? values[column] : std::string();
      auto cell = import_cell_value(value, *field, plan.misfits);
      if (!cell) return std::unexpected(cell.error());
      if (holds_value(*cell) || !platform::unicode::trim(value).empty()) keep = true;
      row.fields.insert_or_assign(field->id, std::move(*cell));
    }
    if (keep) plan.rows.push_back(std::move(row));
  }
  return plan;
}

}  // namespace korvell::desktop_runtime
