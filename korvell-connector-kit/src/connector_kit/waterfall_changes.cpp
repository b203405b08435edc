#include "connector_kit/waterfall_changes.hpp"

#include <algorithm>

namespace korvell::connector_kit {

namespace {

std::unexpected<model::ModelError> refuse(std::string_view label) {
  return std::unexpected(model::ModelError::invalid_value(std::string(label)));
}

bool is_kept_in(std::span<const WaterfallChangeStep> steps, std::string_view id) {
  return std::ranges::any_of(steps, [&](const WaterfallChangeStep& step) {
    const auto* kept = std::get_if<KeptWaterfallStep>(&step);
    return kept != nullptr && kept->field_id == id;
  });
}

}  // namespace

model::ModelResult<std::vector<WaterfallStepSpec>> kept_step_specs(
    const StepCredentialChanges& changes, std::span<const model::FieldDef> fields,
    std::span<const WaterfallChangeStep> steps, const std::optional<std::vector<std::string>>& managed_providers) {
  std::vector<WaterfallStepSpec> out;
  for (const auto& [id, change] : changes) {
    const model::FieldDef* field = model::find_field(fields, id);
    const auto* enrichment = field == nullptr ? nullptr : field->type.get_if<model::FieldType::Enrichment>();
    if (enrichment == nullptr || !is_kept_in(steps, id)) return refuse("waterfall step");
    if (change.source == StepCredentialSource::Managed && change.credential_id) return refuse("waterfall key");
    WaterfallStepSpec spec{enrichment->config->provider_id, enrichment->config->method_id, change.credential_id,
                           std::nullopt, change.source};
    if (auto ok = check_waterfall_step_key(spec, managed_providers); !ok) return std::unexpected(ok.error());
    out.push_back(std::move(spec));
  }
  return out;
}

std::optional<std::pair<const std::vector<OutcomeClass>*, std::size_t>> KeptStepFinder::find(
    std::string_view field_id) {
  while (next_ < current_.step_field_ids.size()) {
    const std::size_t index = next_++;
    if (current_.step_field_ids[index] == field_id && index < current_.step_accepts.size()) {
      return std::make_pair(&current_.step_accepts[index], index);
    }
  }
  return std::nullopt;
}

std::vector<std::string> removed_step_ids(std::span<const std::string> current_ids,
                                          const std::set<std::string>& new_ids) {
  std::vector<std::string> out;
  for (const auto& id : current_ids) {
    if (!new_ids.contains(id)) out.push_back(id);
  }
  return out;
}

std::optional<std::string> field_run_condition_text(std::span<const model::FieldDef> fields,
                                                    std::string_view field_id) {
  const model::FieldDef* field = model::find_field(fields, field_id);
  const auto* enrichment = field == nullptr ? nullptr : field->type.get_if<model::FieldType::Enrichment>();
  if (enrichment == nullptr || !enrichment->config->run_condition) return std::nullopt;
  return enrichment->config->run_condition->expression;
}

const model::FieldDef* find_waterfall_field(std::span<const PlacedField> kept, std::span<const model::FieldDef> added,
                                            std::string_view field_id) {
  for (const auto& [field, position] : kept) {
    if (field.id == field_id) return &field;
  }
  return model::find_field(added, field_id);
}

std::optional<std::pair<std::string, std::string>> enrichment_method_pair(const model::FieldType& kind) {
  const auto* enrichment = kind.get_if<model::FieldType::Enrichment>();
  if (enrichment == nullptr) return std::nullopt;
  return std::make_pair(enrichment->config->provider_id, enrichment->config->method_id);
}

model::ModelResult<std::vector<PlacedField>> rewrite_kept_waterfall_columns(std::span<const model::FieldDef> fields,
                                                                            const WaterfallChangeContext& context) {
  std::vector<PlacedField> out;
  for (std::size_t position = 0; position < fields.size(); ++position) {
    model::FieldDef field = fields[position];
    const auto placed = static_cast<std::int64_t>(position);
    if (field.id == context.merged_field_id) {
      if (context.new_label) field.label = *context.new_label;
      out.emplace_back(std::move(field), placed);
      continue;
    }
    if (context.removed_step_ids.contains(field.id)) {
      out.emplace_back(std::move(field), placed);
      continue;
    }
    if (!context.kept_step_ids.contains(field.id)) continue;
    auto* enrichment = field.type.get_if<model::FieldType::Enrichment>();
    if (enrichment == nullptr) return refuse("waterfall step");
    model::EnrichmentConfig config = *enrichment->config;
    config.max_credits_per_row = context.credit_cap;
    if (auto change = context.credential_changes.find(field.id); change != context.credential_changes.end()) {
      config.credential_source =
          change->second.source == StepCredentialSource::Managed ? std::optional(model::CredentialSource::Managed)
          : change->second.source == StepCredentialSource::Byok  ? std::optional(model::CredentialSource::Byok)
                                                                 : std::nullopt;
      config.credential_id = change->second.credential_id;
    }
    if (context.new_inputs) {
      WaterfallStepSpec spec{config.provider_id, config.method_id, std::nullopt, std::nullopt,
                             StepCredentialSource::Unspecified};
      auto bound = bind_waterfall_step_inputs(spec, context.capability, *context.new_inputs, context.known_field_ids);
      if (!bound) return std::unexpected(bound.error());
      config.input_map = std::move(*bound);
    }
    if (context.new_label) field.label = waterfall_step_label(*context.new_label, config.provider_id);
    field.type = model::FieldType::Enrichment{model::Indirect(std::move(config))};
    out.emplace_back(std::move(field), placed);
  }
  return out;
}

std::vector<PlacedField> place_edited_fields(std::vector<PlacedField> kept, std::vector<model::FieldDef> added,
                                             std::int64_t first_position) {
  for (auto& field : added) kept.emplace_back(std::move(field), first_position++);
  return kept;
}

}  // namespace korvell::connector_kit
