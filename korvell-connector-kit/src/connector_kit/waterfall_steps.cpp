#include "connector_kit/waterfall_steps.hpp"

#include <algorithm>

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/result_markers.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "model/identifier.hpp"
#include "model/labels.hpp"
#include "model/new_id.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

std::unexpected<model::ModelError> refuse(std::string_view label) {
  return std::unexpected(model::ModelError::invalid_value(std::string(label)));
}

bool catalogue_installed() { return ProviderDirectory::process().builtin() != nullptr; }

const model::EnrichmentConfig* enrichment_of(std::span<const model::FieldDef> fields, std::string_view id) {
  const model::FieldDef* field = model::find_field(fields, id);
  const auto* enrichment = field == nullptr ? nullptr : field->type.get_if<model::FieldType::Enrichment>();
  return enrichment == nullptr ? nullptr : &enrichment->config.get();
}

// Whether the provider's connector declares the method with this capability.
bool declares_capability(std::string_view provider_id, std::string_view method_id, ResultCapability capability) {
  const auto hooks = provider_hooks_for(provider_id);
  if (!hooks) return false;
  const DeclaredResult* result = hooks->result_contract(method_id);
  return result != nullptr && result->capability == capability;
}

std::string_view input_label(ResultCapability capability, std::string_view key) {
  if (const auto* entry = find_waterfall_capability(capability)) {
    for (const auto& input : entry->inputs) {
      if (input.key == key) return input.label;
    }
  }
  return key;
}

}  // namespace

model::ModelResult<void> check_waterfall_step_key(const WaterfallStepSpec& step,
                                                  const std::optional<std::vector<std::string>>& managed_providers) {
  if (step.credential_source != StepCredentialSource::Managed) return {};
  if (managed_providers && std::ranges::find(*managed_providers, step.provider_id) != managed_providers->end()) {
    return {};
  }
  return refuse("waterfall key");
}

model::ModelResult<std::vector<OutcomeClass>> waterfall_step_accepted_classes(
    const WaterfallCapabilityEntry& entry, bool strict, const std::optional<std::vector<OutcomeClass>>& requested) {
  if (!requested) {
    if (!strict) return std::vector<OutcomeClass>(entry.default_accepts.begin(), entry.default_accepts.end());
    if (!entry.strict_accepts) return refuse("waterfall strict");
    return std::vector<OutcomeClass>(entry.strict_accepts->begin(), entry.strict_accepts->end());
  }
  const auto candidates = waterfall_candidate_classes(entry.capability);
  const auto allowed = [&](OutcomeClass c) { return std::ranges::find(candidates, c) != candidates.end(); };
  if (requested->empty() || !std::ranges::all_of(*requested, allowed)) return refuse("waterfall accept");
  std::vector<OutcomeClass> out;
  for (OutcomeClass c : candidates) {
    if (std::ranges::find(*requested, c) != requested->end()) out.push_back(c);
  }
  return out;
}

model::ModelResult<model::InputMap> bind_waterfall_step_inputs(const WaterfallStepSpec& step,
                                                               ResultCapability capability,
                                                               const WaterfallInputs& inputs,
                                                               const std::set<std::string>& known_field_ids) {
  if (!catalogue_installed()) return refuse("provider pack");
  const WaterfallMethodEntry* entry = find_waterfall_method(step.provider_id, step.method_id);
  if (entry == nullptr) return refuse("waterfall step");
  const auto missing = [&](const WaterfallInputMapping& mapping) {
    return std::unexpected(
        model::ModelError::MissingInput{std::string(input_label(capability, mapping.waterfall_input_key)),
                                        provider_method_title(step.provider_id, step.method_id)});
  };
  if (inputs.empty()) {
    for (const auto& mapping : entry->mappings) {
      if (mapping.required) return missing(mapping);
    }
    return refuse("waterfall input");
  }
  model::InputMap bound;
  for (const auto& mapping : entry->mappings) {
    auto source = inputs.find(std::string(mapping.waterfall_input_key));
    if (source == inputs.end()) {
      if (mapping.required) return missing(mapping);
      continue;
    }
    if (!known_field_ids.contains(source->second)) return refuse("waterfall input");
    bound.insert_or_assign(std::string(mapping.method_input_key),
                           model::InputBinding{model::InputBinding::Field{source->second}});
  }
  if (bound.empty()) return refuse("waterfall input");
  const auto signature = method_input_signature(step.provider_id, step.method_id);
  if (!signature) return refuse("waterfall step");
  const auto is_bound = [&](const std::string& key) { return bound.contains(key); };
  const bool groups = signature->one_of.empty() || std::ranges::any_of(signature->one_of, [&](const auto& g) {
                        return std::ranges::all_of(g, is_bound);
                      });
  if (!std::ranges::all_of(signature->required, is_bound) || !groups) return refuse("waterfall input");
  return bound;
}

std::string waterfall_step_label(std::string_view waterfall_label, std::string_view provider_id) {
  const CatalogProvider* provider = find_catalog_provider(provider_id);
  const std::string name =
      provider != nullptr && !provider->display_name.empty() ? provider->display_name : std::string(provider_id);
  return std::string(platform::unicode::trim(waterfall_label)) + " \u00B7 " + name;
}

model::ModelResult<model::FieldDef> build_waterfall_step_column(
    const WaterfallStepSpec& step, ResultCapability capability, std::string_view waterfall_label,
    const WaterfallInputs& inputs, const std::set<std::string>& known_field_ids, std::vector<std::string>& taken_keys,
    std::uint64_t next_number) {
  if (!catalogue_installed()) return refuse("provider pack");
  if (!declares_capability(step.provider_id, step.method_id, capability)) return refuse("waterfall step");
  auto bound = bind_waterfall_step_inputs(step, capability, inputs, known_field_ids);
  if (!bound) return std::unexpected(bound.error());
  if (step.credential_source == StepCredentialSource::Managed && step.credential_id) return refuse("waterfall key");
  std::string label = waterfall_step_label(waterfall_label, step.provider_id);
  auto key = model::unique_field_key(label, taken_keys, next_number);
  if (!key) return std::unexpected(key.error());
  auto id = model::new_prefixed_id("field");
  if (!id) return std::unexpected(id.error());
  taken_keys.push_back(*key);

  model::EnrichmentConfig config;
  config.provider_id = step.provider_id;
  config.method_id = step.method_id;
  config.input_map = std::move(*bound);
  config.output_path = "/" + std::string(kResultKey) + "/" + std::string(capability_value_key(capability));
  config.credential_source = step.credential_source == StepCredentialSource::Managed ? model::CredentialSource::Managed
                                                                                     : model::CredentialSource::Byok;
  if (step.credential_source != StepCredentialSource::Managed) config.credential_id = step.credential_id;
  config.scope.first_n = {kStepScopeRows, kStepScopeCap};
  return new_table_field(std::move(*id), std::move(*key), std::move(label),
                         model::FieldType::Enrichment{model::Indirect(std::move(config))});
}

model::ModelResult<model::FieldDef> new_table_field(std::string id, std::string key, std::string label,
                                                    model::FieldType kind) {
  if (!model::is_valid_identifier(id)) return refuse("field");
  if (!model::is_valid_identifier(key)) return refuse("field key");
  if (label.size() > kMaxWaterfallLabelBytes) return refuse("field label");
  if (auto ok = model::validate_label_text("field label", label); !ok) return std::unexpected(ok.error());
  return model::FieldDef{std::move(id), std::move(key), std::move(label), std::move(kind)};
}

std::set<std::string> table_field_id_set(std::span<const model::FieldDef> fields) {
  std::set<std::string> out;
  for (const auto& field : fields) out.insert(field.id);
  return out;
}

std::vector<PlacedField> place_new_fields(std::vector<model::FieldDef> fields, std::int64_t first_position) {
  std::vector<PlacedField> out;
  for (auto& field : fields) out.emplace_back(std::move(field), first_position++);
  return out;
}

model::ModelResult<const WaterfallCapabilityEntry*> waterfall_capability_entry(ResultCapability capability) {
  const WaterfallCapabilityEntry* entry = find_waterfall_capability(capability);
  if (entry == nullptr) return refuse("waterfall capability");
  return entry;
}

std::optional<std::uint32_t> smallest_step_credit_cap(std::span<const model::FieldDef> fields,
                                                      std::span<const std::string> step_ids) {
  std::optional<std::uint32_t> smallest;
  for (const auto& id : step_ids) {
    const model::EnrichmentConfig* config = enrichment_of(fields, id);
    if (config == nullptr || !config->max_credits_per_row) continue;
    smallest = smallest ? std::min(*smallest, *config->max_credits_per_row) : *config->max_credits_per_row;
  }
  return smallest;
}

model::ModelResult<WaterfallInputs> collect_waterfall_inputs(std::span<const model::FieldDef> fields,
                                                             const Waterfall& waterfall) {
  if (!catalogue_installed()) return refuse("provider pack");
  WaterfallInputs out;
  for (const auto& id : waterfall.step_field_ids) {
    const model::EnrichmentConfig* config = enrichment_of(fields, id);
    if (config == nullptr) continue;
    const WaterfallMethodEntry* entry = find_waterfall_method(config->provider_id, config->method_id);
    if (entry == nullptr) continue;
    for (const auto& mapping : entry->mappings) {
      auto binding = config->input_map.find(std::string(mapping.method_input_key));
      if (binding == config->input_map.end()) continue;
      const std::string* source = nullptr;
      if (const auto* f = std::get_if<model::InputBinding::Field>(&binding->second.kind)) source = &f->field_id;
      if (const auto* p = std::get_if<model::InputBinding::JsonPath>(&binding->second.kind)) source = &p->field_id;
      if (source != nullptr) out.emplace(std::string(mapping.waterfall_input_key), *source);
    }
  }
  return out;
}

model::ModelResult<std::vector<std::pair<std::string, std::string>>> catalog_methods_with_capability(
    ResultCapability capability) {
  if (!catalogue_installed()) return refuse("provider pack");
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& entry : waterfall_method_table()) {
    if (declares_capability(entry.provider_id, entry.method_id, capability)) {
      out.emplace_back(entry.provider_id, entry.method_id);
    }
  }
  return out;
}

model::ModelResult<std::vector<std::pair<std::string, std::string>>> waterfall_step_candidates(
    std::span<const model::FieldDef> fields, const Waterfall& waterfall) {
  auto inputs = collect_waterfall_inputs(fields, waterfall);
  if (!inputs) return std::unexpected(inputs.error());
  std::set<std::pair<std::string, std::string>> used;
  for (const auto& id : waterfall.step_field_ids) {
    if (const model::EnrichmentConfig* config = enrichment_of(fields, id)) {
      used.emplace(config->provider_id, config->method_id);
    }
  }
  const auto known = table_field_id_set(fields);
  auto pairs = catalog_methods_with_capability(waterfall.capability);
  if (!pairs) return std::unexpected(pairs.error());
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& pair : *pairs) {
    if (used.contains(pair)) continue;
    WaterfallStepSpec spec{pair.first, pair.second, std::nullopt, std::nullopt, StepCredentialSource::Unspecified};
    std::vector<std::string> keys;
    if (build_waterfall_step_column(spec, waterfall.capability, "x", *inputs, known, keys, 1)) {
      out.push_back(std::move(pair));
    }
  }
  return out;
}

}  // namespace korvell::connector_kit
