#include "storage/enrichment/table_methods/method_config_check.hpp"

#include <algorithm>

#include "storage/enrichment/table_methods/method_catalog.hpp"
#include "storage/enrichment/table_methods/method_inputs.hpp"

namespace korvell::storage {
namespace {

std::unexpected<ModelError> refuse(std::string_view input, std::string_view code) {
  return fail(ModelError::InvalidArgument{"inputs." + std::string(input), std::string(code)});
}

const TableSchema* find_table(const std::vector<TableSchema>& tables, std::string_view id) {
  for (const auto& t : tables) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace

Result<void> check_table_method_config(const model::EnrichmentConfig& config, const TableSchema& table,
                                       const std::vector<TableSchema>& tables) {
  if (!is_table_method(config.provider_id, config.method_id)) return invalid_value("method");
  auto signature = method_input_signature(config.provider_id, config.method_id);
  for (const auto& [key, binding] : config.input_map) {
    bool declared = signature && (std::ranges::find(signature->required, key) != signature->required.end() ||
                                  std::ranges::find(signature->optional, key) != signature->optional.end());
    if (!declared) return refuse(key, "unknown_input");
  }
  if (config.method_id == kFindRowsMethodId) {
    auto inputs = parse_find_rows_inputs(config);
    if (!inputs) return std::unexpected(inputs.error());
    if (!find_table_field(table.fields, inputs->value)) return refuse("value", "field_not_in_source");
    const TableSchema* target = find_table(tables, inputs->target_table);
    if (!target) return invalid_value("inputs.target_table");
    const FieldDef* field = find_table_field(target->fields, inputs->target_field);
    if (!field) return refuse("target_field", "field_not_in_target");
    if (!field->type.is<model::FieldType::Text>() && !field->type.is<model::FieldType::Url>() &&
        !field->type.is<model::FieldType::Email>()) {
      return refuse("target_field", "wrong_type");
    }
    for (const auto& id : inputs->return_fields) {
      if (!find_table_field(target->fields, id)) return refuse("return_fields", "field_not_in_target");
    }
    if (inputs->limit < 1 || inputs->limit > kMaxFindRowsLimit) return refuse("limit", "limit_out_of_range");
    return {};
  }
  auto inputs = parse_send_inputs(config);
  if (!inputs) {
    if (inputs.error() == ModelError(ModelError::InvalidValue{"json path"})) return refuse("mapping", "invalid_path");
    return std::unexpected(inputs.error());
  }
  const TableSchema* target = find_table(tables, inputs->target_table);
  if (!target) return invalid_value("inputs.target_table");
  for (const auto& pair : inputs->mapping) {
    const FieldDef* to = find_table_field(target->fields, pair.to_field_id);
    if (!to) return refuse("mapping", "field_not_in_target");
    if (to->type.is_computed()) return refuse("mapping", "wrong_type");
    if (!inputs->list && !find_table_field(table.fields, pair.from)) return refuse("mapping", "field_not_in_source");
  }
  if (inputs->list && !find_table_field(table.fields, inputs->list->field_id)) {
    return refuse("list", "field_not_in_source");
  }
  return {};
}

}  // namespace korvell::storage
