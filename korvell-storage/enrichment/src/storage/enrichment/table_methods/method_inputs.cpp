#include "storage/enrichment/table_methods/method_inputs.hpp"

#include "connector_kit/table_methods/method_inputs.hpp"
#include "connector_kit/table_methods/send_plan.hpp"

namespace korvell::storage {

Result<FindRowsInputs> parse_find_rows_inputs(const model::EnrichmentConfig& config) {
  auto plan = connector_kit::read_find_inputs(config.input_map);
  if (!plan) return std::unexpected(plan.error());
  return FindRowsInputs{std::move(plan->value_field_id), std::move(plan->target_table_id),
                        std::move(plan->target_field_id), std::move(plan->return_fields), plan->limit};
}

Result<SendInputs> parse_send_inputs(const model::EnrichmentConfig& config) {
  auto plan = connector_kit::read_send_inputs(config.method_id, config.input_map);
  if (!plan) return std::unexpected(plan.error());
  SendInputs inputs;
  inputs.target_table = std::move(plan->target_table_id);
  for (auto& pair : plan->mapping) inputs.mapping.push_back({std::move(pair.from), std::move(pair.to_field_id)});
  inputs.match_field = std::move(plan->match_field);
  inputs.fill_empty = plan->fill_empty;
  if (plan->list) {
    inputs.list = ListSource{std::move(plan->list->field_id), std::move(plan->list->pointer)};
    inputs.item_key = std::move(plan->list->item_keys);
  }
  return inputs;
}

Result<model::CellValue> coerce_mapped_value(const model::CellValue& value, const model::FieldType& target_type) {
  return connector_kit::coerce_sent_cell(value, target_type);
}

}  // namespace korvell::storage
