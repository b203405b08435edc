#include "storage/enrichment/table_methods/method_config_check.hpp"

#include "connector_kit/table_methods/table_methods.hpp"

namespace korvell::storage {
namespace {

std::unexpected<ModelError> refuse(std::string_view input, std::string_view code) {
  return std::unexpected(connector_kit::input_argument_error(input, code));
}

const TableSchema* find_table(const std::vector<TableSchema>& tables, std::string_view id) {
  for (const auto& t : tables) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

const std::string* literal_text(const model::EnrichmentConfig& config, std::string_view key) {
  const auto* value = connector_kit::literal_input(config.input_map, key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

bool is_matchable(const model::FieldType& type) {
  return type.is<model::FieldType::Text>() || type.is<model::FieldType::Url>() || type.is<model::FieldType::Email>();
}

}  // namespace

Result<void> check_table_method_config(const model::EnrichmentConfig& config, const TableSchema& table,
                                       const std::vector<TableSchema>& tables) {
  std::vector<connector_kit::MethodTable> views;
  views.reserve(tables.size());
  for (const auto& t : tables) views.push_back({t.id, t.fields});
  if (auto ok = connector_kit::check_table_method_inputs(config, {table.id, table.fields}, views); !ok) return ok;

  const std::string* target_id = literal_text(config, "target_table");
  const TableSchema* target = target_id != nullptr ? find_table(tables, *target_id) : nullptr;
  if (target == nullptr) return refuse("target_table", "target_table_not_found");
  if (config.method_id == connector_kit::kFindRowsMethodId) {
    const std::string* field_id = literal_text(config, "target_field");
    const FieldDef* field = field_id != nullptr ? find_table_field(target->fields, *field_id) : nullptr;
    if (field != nullptr && !is_matchable(field->type)) return refuse("target_field", "wrong_type");
    return {};
  }
  const auto* mapping = connector_kit::literal_input(config.input_map, "mapping");
  for (const auto& entry : mapping->as_array()) {
    const FieldDef* to = find_table_field(target->fields, entry.get("to_field_id")->as_string());
    if (to->type.is_computed()) return refuse("mapping", "wrong_type");
  }
  return {};
}

}  // namespace korvell::storage
