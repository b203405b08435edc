#include "formula/compute/run_order.hpp"

#include <variant>

#include "model/cell_value.hpp"
#include "model/enrichment_config.hpp"
#include "model/input_binding.hpp"

namespace korvell::formula {

std::optional<EnrichmentReads> enrichment_reads(const model::FieldDef& field) {
  const auto* enrichment = field.type.get_if<model::FieldType::Enrichment>();
  if (enrichment == nullptr) return std::nullopt;
  const model::EnrichmentConfig& config = enrichment->config.get();
  EnrichmentReads reads;
  for (const auto& [key, binding] : config.input_map) {
    auto ids = model::binding_field_ids(binding);
    reads.binding_fields.insert(reads.binding_fields.end(), ids.begin(), ids.end());
    if (const auto* tmpl = std::get_if<model::InputBinding::Template>(&binding.kind)) {
      for (const auto& ref : model::template_field_references(tmpl->template_text)) {
        if (ref.required) reads.required_binding_fields.push_back(model::split_field_reference(ref.text).name);
      }
    } else {
      reads.required_binding_fields.insert(reads.required_binding_fields.end(), ids.begin(), ids.end());
    }
  }
  if (config.custom_http) {
    for (const auto& binding : config.custom_http->bindings) {
      if (const auto* id = model::source_field_id(binding.source)) reads.request_fields.push_back(*id);
    }
  }
  if (config.run_condition) reads.run_condition = config.run_condition->expression;
  return reads;
}

}  // namespace korvell::formula
