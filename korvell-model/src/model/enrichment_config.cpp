#include "model/enrichment_config.hpp"

#include "model/identifier.hpp"
#include "model/json_path.hpp"
#include "model/unicode_text.hpp"
#include "model/web_research.hpp"

namespace korvell::model {

namespace {

ModelError invalid(std::string_view subject) { return ModelError::invalid_value(std::string(subject)); }

ModelResult<void> check_run_condition(const RecordPredicate& condition,
                                      const std::set<std::string, std::less<>>& table_field_ids) {
  // Whether the expression parses is the formula language's concern; an empty
  // one can never be true.
  if (trim_unicode(condition.expression).empty()) return std::unexpected(invalid("enrichment run condition"));
  for (const auto& [name, binding] : condition.frozen_input_map) {
    if (auto ok = validate_input_binding(binding, table_field_ids); !ok) return ok;
  }
  return {};
}

ModelResult<void> check_web_research(const EnrichmentConfig& config,
                                     const std::set<std::string, std::less<>>& table_field_ids) {
  const bool research_column = config.provider_id == kWebResearchProviderId;
  const bool has_member = config.kept.contains(std::string(kWebResearchMember));
  if (!research_column) {
    if (has_member) return std::unexpected(invalid("web research config"));
    return {};
  }
  if (config.method_id != kWebResearchMethodId || config.credential_id || config.custom_http || !has_member) {
    return std::unexpected(invalid("web research config"));
  }
  auto research = web_research_config(config.kept);
  if (!research) return std::unexpected(std::move(research.error()));
  return validate_web_research_config(**research, table_field_ids);
}

// A custom_http column either carries its request or names a saved one by
// its method id; no other provider carries a request.
ModelResult<void> check_custom_http(const EnrichmentConfig& config) {
  if (!config.custom_http) return {};
  if (config.provider_id != kCustomHttpProviderId) return std::unexpected(invalid("custom http config"));
  return validate_custom_http_method(*config.custom_http);
}

}  // namespace

ModelResult<void> validate_enrichment_provider(const EnrichmentConfig& config) {
  if (!is_valid_identifier(config.provider_id)) return std::unexpected(invalid("provider"));
  if (!is_valid_identifier(config.method_id)) return std::unexpected(invalid("method"));
  if (config.credential_id) {
    if (!is_valid_identifier(*config.credential_id) || config.credential_source == CredentialSource::Managed) {
      return std::unexpected(invalid("credential"));
    }
  }
  return {};
}

ModelResult<void> validate_enrichment_scope(const EnrichmentScope& scope) {
  const auto& first_n = scope.first_n;
  if (first_n.n < 1 || first_n.n > first_n.cap || first_n.cap > kMaxEnrichmentScopeCap) {
    return std::unexpected(invalid("enrichment scope"));
  }
  return {};
}

ModelResult<void> validate_enrichment_config(const EnrichmentConfig& config,
                                             const std::set<std::string, std::less<>>& table_field_ids) {
  if (auto ok = validate_enrichment_provider(config); !ok) return ok;
  if (auto ok = validate_enrichment_scope(config.scope); !ok) return ok;
  if (config.run_condition) {
    if (auto ok = check_run_condition(*config.run_condition, table_field_ids); !ok) return ok;
  }
  if (auto ok = check_web_research(config, table_field_ids); !ok) return ok;
  if (auto ok = check_custom_http(config); !ok) return ok;
  for (const auto& [name, binding] : config.input_map) {
    if (name.empty() || name.size() > kMaxIdentifierBytes) return std::unexpected(invalid("enrichment input map"));
    if (auto ok = validate_input_binding(binding, table_field_ids); !ok) return ok;
  }
  if (config.output_path != "/") {
    if (!validate_json_path(config.output_path)) return std::unexpected(invalid("enrichment output path"));
  }
  return {};
}

}  // namespace korvell::model
