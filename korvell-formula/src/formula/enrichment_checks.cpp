#include "formula/enrichment_checks.hpp"

#include "formula/parser.hpp"
#include "model/input_binding.hpp"
#include "model/unicode_text.hpp"
#include "model/web_research.hpp"

namespace korvell::formula {
namespace {

std::unexpected<model::ModelError> fail(std::string_view label) {
  return std::unexpected(model::ModelError::invalid_value(std::string(label)));
}

model::ModelResult<void> check_input_map(const model::InputMap& input_map, const FieldIdSet& field_ids) {
  for (const auto& [key, binding] : input_map) {
    if (model::trim_unicode(key).empty()) return fail("enrichment input map");
    if (auto ok = model::validate_input_binding(binding, field_ids); !ok) return ok;
  }
  return {};
}

// The web research configuration travels as the kept member "web_research"
// of the configuration; a copy under the input map is refused elsewhere.
bool carries_web_research(const model::EnrichmentConfig& config) {
  return config.kept.contains(std::string(model::kWebResearchMember));
}

}  // namespace

model::ModelResult<void> validate_enrichment_config(const model::EnrichmentConfig& config,
                                                    const FieldIdSet& table_field_ids,
                                                    const FieldIdSet& required_input_keys) {
  if (auto ok = model::validate_enrichment_provider(config); !ok) return ok;
  if (model::trim_unicode(config.output_path).empty()) return fail("enrichment output path");
  if (auto ok = model::validate_enrichment_scope(config.scope); !ok) return ok;
  if (config.run_condition) {
    const std::set<std::string> ids(table_field_ids.begin(), table_field_ids.end());
    if (auto ok = check_enrichment_run_condition(config.run_condition->expression, ids); !ok) return ok;
  }

  if (config.provider_id == model::kWebResearchProviderId) {
    auto research = model::web_research_config(config.kept);
    if (!research) return std::unexpected(research.error());
    if (!*research) return fail("web research config");
    if (config.method_id != model::kWebResearchMethodId || config.credential_id || config.custom_http) {
      return fail("web research config");
    }
    return model::validate_web_research_config(**research, table_field_ids);
  }
  if (config.input_map.contains(std::string(model::kWebResearchMember)) || carries_web_research(config)) {
    return fail("web research config");
  }

  if (config.provider_id == model::kCustomHttpProviderId) {
    if (!config.custom_http) return fail("custom http config");
    if (auto ok = model::validate_custom_http_method(*config.custom_http); !ok) return ok;
    for (const auto& binding : config.custom_http->bindings) {
      const auto* id = model::source_field_id(binding.source);
      if (id != nullptr && !table_field_ids.contains(*id)) return fail("enrichment source field");
    }
    if (config.custom_http->method_id != config.method_id) return fail("custom http config");
    if (config.output_path != kCustomHttpOutputPath) return fail("enrichment output path");
    return check_input_map(config.input_map, table_field_ids);
  }

  if (config.custom_http) return fail("custom http config");
  if (config.input_map.empty()) return fail("enrichment input map");
  if (auto ok = check_input_map(config.input_map, table_field_ids); !ok) return ok;
  for (const auto& key : required_input_keys) {
    if (!config.input_map.contains(key)) return fail("enrichment input map");
  }
  return {};
}

}  // namespace korvell::formula
