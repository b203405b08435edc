#include "connector_kit/waterfall_detection.hpp"

#include <algorithm>
#include <array>

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "formula/stacked_steps.hpp"
#include "model/enrichment_config.hpp"
#include "model/field_semantics/mod.hpp"

namespace korvell::connector_kit {

namespace {

using O = OutcomeClass;

constexpr std::array kEmailCandidates = {O::Valid, O::CatchAll, O::Unknown, O::NotFound, O::Invalid, O::Error};
constexpr std::array kPhoneCandidates = {O::Valid, O::Unknown, O::NotFound, O::Invalid, O::Error};
constexpr std::array kRecordCandidates = {O::NotFound, O::Error, O::Found, O::Rejected};
constexpr std::array kActionCandidates = {O::Error,    O::Created,       O::Updated, O::Removed,
                                          O::Accepted, O::AlreadyExists, O::Rejected};
constexpr std::array kListCandidates = {O::NotFound, O::Found};

// The error class lists that detection accepts in stored step conditions,
// tried in this order: the one written today, then two written by earlier
// versions (rate limits included, and no error terms at all).
constexpr std::array kLostOrRateLimited = {ProviderErrorClass::ProviderResponseLost, ProviderErrorClass::RateLimited};
const std::array<std::span<const ProviderErrorClass>, 3> kAcceptedErrorLists = {
    std::span<const ProviderErrorClass>(kWaterfallBuildErrorClasses),
    std::span<const ProviderErrorClass>(kLostOrRateLimited), std::span<const ProviderErrorClass>()};

bool is_waterfall_capability(ResultCapability c) {
  return c == ResultCapability::EmailFinder || c == ResultCapability::EmailValidation ||
         c == ResultCapability::PhoneFinder;
}

const model::EnrichmentConfig* enrichment_config(const model::FieldDef& field) {
  const auto* enrichment = field.type.get_if<model::FieldType::Enrichment>();
  return enrichment == nullptr ? nullptr : &enrichment->config.get();
}

// The accepted classes whose step expression is exactly `stored`: every
// non-empty subset of the candidates, kept in candidate order, is tried.
std::optional<std::vector<OutcomeClass>> accepted_classes(std::string_view step_field_id, std::string_view stored,
                                                          ResultCapability capability) {
  const auto candidates = waterfall_candidate_classes(capability);
  const std::string_view value_key = capability_value_key(capability);
  std::vector<OutcomeClass> subset;
  for (unsigned mask = 1; mask < (1u << candidates.size()); ++mask) {
    subset.clear();
    for (std::size_t bit = 0; bit < candidates.size(); ++bit) {
      if ((mask & (1u << bit)) != 0) subset.push_back(candidates[bit]);
    }
    if (waterfall_step_expression(step_field_id, subset, value_key) == stored) return subset;
  }
  return std::nullopt;
}

std::optional<std::string> stored_run_condition(const model::EnrichmentConfig& config) {
  if (!config.run_condition) return std::nullopt;
  return config.run_condition->expression;
}

std::optional<Waterfall> detect_one(std::span<const model::FieldDef> fields, const model::FieldDef& merged) {
  const auto* formula = merged.type.get_if<model::FieldType::Formula>();
  if (formula == nullptr) return std::nullopt;
  const auto& steps = formula->definition.referenced_field_ids;
  if (steps.size() < kMinWaterfallSteps || steps.size() > kMaxWaterfallSteps) return std::nullopt;

  const auto capability = step_capability(fields, steps.front());
  if (!capability || !is_waterfall_capability(*capability)) return std::nullopt;
  std::vector<const model::EnrichmentConfig*> configs;
  for (const auto& step : steps) {
    if (step_capability(fields, step) != capability) return std::nullopt;
    configs.push_back(enrichment_config(*model::find_field(fields, step)));
  }

  const auto arguments = formula::first_nonblank_steps(formula->definition.expression);
  if (!arguments || arguments->size() != steps.size()) return std::nullopt;
  std::vector<std::vector<OutcomeClass>> accepts;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    auto found = accepted_classes(steps[k], (*arguments)[k], *capability);
    if (!found) return std::nullopt;
    accepts.push_back(std::move(*found));
  }

  const auto expressions = waterfall_step_expressions(steps, *capability, accepts);
  if (formula::first_nonblank_text(expressions) != formula->definition.expression) return std::nullopt;

  const auto waterfall_condition = waterfall_run_condition(fields, steps);
  const bool conditions_match = std::ranges::any_of(kAcceptedErrorLists, [&](auto errors) {
    const auto expected =
        combine_with_waterfall_condition(waterfall_condition, waterfall_step_conditions(steps, expressions, errors));
    for (std::size_t k = 0; k < steps.size(); ++k) {
      if (stored_run_condition(*configs[k]) != expected[k]) return false;
    }
    return true;
  });
  if (!conditions_match) return std::nullopt;

  Waterfall out;
  out.merged_field_id = merged.id;
  out.step_field_ids = steps;
  out.capability = *capability;
  out.valid_only = *capability == ResultCapability::EmailFinder &&
                   std::ranges::all_of(accepts, [](const auto& a) { return a == std::vector{OutcomeClass::Valid}; });
  out.step_accepts = std::move(accepts);
  return out;
}

}  // namespace

std::span<const OutcomeClass> waterfall_candidate_classes(ResultCapability capability) {
  switch (capability) {
    case ResultCapability::EmailFinder:
    case ResultCapability::EmailValidation:
      return kEmailCandidates;
    case ResultCapability::PhoneFinder:
      return kPhoneCandidates;
    case ResultCapability::Record:
      return kRecordCandidates;
    case ResultCapability::Action:
      return kActionCandidates;
    case ResultCapability::ListImport:
      return kListCandidates;
  }
  return {};
}

std::optional<ResultCapability> step_capability(std::span<const model::FieldDef> fields, std::string_view field_id) {
  const model::FieldDef* field = model::find_field(fields, field_id);
  if (field == nullptr) return std::nullopt;
  const model::EnrichmentConfig* config = enrichment_config(*field);
  if (config == nullptr) return std::nullopt;
  const auto hooks = provider_hooks_for(config->provider_id);
  if (!hooks) return std::nullopt;
  const DeclaredResult* result = hooks->result_contract(config->method_id);
  if (result == nullptr) return std::nullopt;
  return result->capability;
}

std::vector<Waterfall> detect_waterfalls(std::span<const model::FieldDef> fields) {
  std::vector<Waterfall> out;
  for (const auto& field : fields) {
    if (auto waterfall = detect_one(fields, field)) out.push_back(std::move(*waterfall));
  }
  return out;
}

std::string provider_method_title(std::string_view provider_id, std::string_view method_id) {
  const CatalogProvider* provider = find_catalog_provider(provider_id);
  const std::string provider_part =
      provider != nullptr && !provider->display_name.empty() ? provider->display_name : std::string(provider_id);
  const auto label = catalog_method_label(provider_id, method_id);
  const std::string method_part = label && !label->empty() ? *label : std::string(method_id);
  return provider_part + " \u00B7 " + method_part;
}

void suggest_input_bindings(std::span<const WaterfallInputSpec> inputs, std::span<const NamedColumn> columns,
                            std::vector<std::optional<std::string>>& bindings) {
  const auto is_bound = [&](const std::string& field_id) {
    return std::ranges::any_of(bindings, [&](const auto& b) { return b == field_id; });
  };
  for (std::size_t i = 0; i < inputs.size() && i < bindings.size(); ++i) {
    const auto kind = model::match_field_semantic(inputs[i].label);
    if (!kind || bindings[i]) continue;
    std::vector<const NamedColumn*> candidates;
    for (const auto& column : columns) {
      if (model::match_field_semantic(column.name) == kind && !is_bound(column.field_id)) candidates.push_back(&column);
    }
    if (candidates.size() == 1) {
      bindings[i] = candidates.front()->field_id;
      continue;
    }
    const std::string wanted = model::normalize_match_key(inputs[i].label);
    for (const NamedColumn* column : candidates) {
      if (model::normalize_match_key(column->name) == wanted) {
        bindings[i] = column->field_id;
        break;
      }
    }
  }
}

}  // namespace korvell::connector_kit
