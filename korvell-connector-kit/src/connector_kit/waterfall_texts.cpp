#include "connector_kit/waterfall_texts.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "connector_kit/result_markers.hpp"
#include "formula/stacked_steps.hpp"
#include "model/enrichment_config.hpp"

namespace korvell::connector_kit {

namespace {

constexpr std::string_view kJoin = ", ";

// JSON_LOOKUP({step}, "<pointer>") == "<literal>"
std::string lookup_equals(std::string_view step_field_id, std::string_view pointer, std::string_view literal) {
  return fmt::format("JSON_LOOKUP({{{}}}, \"{}\") == \"{}\"", step_field_id, pointer, literal);
}

}  // namespace

std::string_view capability_value_key(ResultCapability capability) {
  switch (capability) {
    case ResultCapability::EmailFinder:
      return "email";
    case ResultCapability::EmailValidation:
      return "verdict";
    case ResultCapability::PhoneFinder:
      return "phone";
    case ResultCapability::Record:
    case ResultCapability::Action:
    case ResultCapability::ListImport:
      break;
  }
  return kGenericValueKey;
}

std::string waterfall_step_expression(std::string_view step_field_id, std::span<const OutcomeClass> accepts,
                                      std::string_view value_key) {
  const std::string outcome_pointer = fmt::format("/{}", kOutcomeKey);
  std::vector<std::string> tests;
  tests.reserve(accepts.size());
  for (OutcomeClass c : accepts) tests.push_back(lookup_equals(step_field_id, outcome_pointer, outcome_class_name(c)));
  const std::string accept = tests.size() == 1 ? tests.front() : fmt::format("OR({})", fmt::join(tests, kJoin));
  return fmt::format("IF({}, JSON_LOOKUP({{{}}}, \"/{}/{}\"), \"\")", accept, step_field_id, kResultKey, value_key);
}

std::vector<std::string> waterfall_step_expressions(std::span<const std::string> step_field_ids,
                                                    ResultCapability capability,
                                                    std::span<const std::vector<OutcomeClass>> accepts) {
  const std::size_t count = std::min(step_field_ids.size(), accepts.size());
  const std::string_view value_key = capability_value_key(capability);
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(waterfall_step_expression(step_field_ids[i], accepts[i], value_key));
  return out;
}

std::vector<std::optional<std::string>> waterfall_step_conditions(std::span<const std::string> step_field_ids,
                                                                  std::span<const std::string> expressions,
                                                                  std::span<const ProviderErrorClass> error_classes) {
  const std::string error_pointer = fmt::format("/{}/{}", kErrorKey, kErrorClassMember);
  std::vector<std::optional<std::string>> out(step_field_ids.size());
  // Step k (counted from 1) has index k - 1; it needs the k - 1 earlier expressions.
  for (std::size_t index = 1; index < step_field_ids.size() && index <= expressions.size(); ++index) {
    const std::string earlier =
        index == 1 ? expressions.front() : formula::first_nonblank_text(expressions.first(index));
    const std::string blank = fmt::format("ISBLANK({})", earlier);
    std::vector<std::string> terms;
    for (std::size_t j = 0; j < index; ++j) {
      for (ProviderErrorClass c : error_classes) {
        terms.push_back(lookup_equals(step_field_ids[j], error_pointer, provider_error_wire_word(c)));
      }
    }
    if (terms.empty()) {
      out[index] = blank;
    } else if (terms.size() == 1) {
      out[index] = fmt::format("AND({}, NOT({}))", blank, terms.front());
    } else {
      out[index] = fmt::format("AND({}, NOT(OR({})))", blank, fmt::join(terms, kJoin));
    }
  }
  return out;
}

WaterfallTexts waterfall_formula_texts(std::span<const std::string> step_field_ids, ResultCapability capability,
                                       std::span<const std::vector<OutcomeClass>> accepts) {
  const auto expressions = waterfall_step_expressions(step_field_ids, capability, accepts);
  WaterfallTexts out;
  out.step_conditions = waterfall_step_conditions(step_field_ids, expressions, kWaterfallBuildErrorClasses);
  out.merged_formula = formula::first_nonblank_text(expressions);
  return out;
}

model::FormulaDefinition merged_formula_definition(std::span<const std::string> step_field_ids,
                                                   ResultCapability capability,
                                                   std::span<const std::vector<OutcomeClass>> accepts) {
  model::FormulaDefinition definition;
  definition.expression = waterfall_formula_texts(step_field_ids, capability, accepts).merged_formula;
  definition.language_version = model::kDefaultFormulaLanguageVersion;
  definition.referenced_field_ids.assign(step_field_ids.begin(), step_field_ids.end());
  return definition;
}

std::vector<std::optional<std::string>> combine_with_waterfall_condition(
    const std::optional<std::string>& waterfall_condition, std::vector<std::optional<std::string>> step_conditions) {
  if (!waterfall_condition) return step_conditions;
  for (auto& condition : step_conditions) {
    condition = condition ? fmt::format("AND({}, {})", *waterfall_condition, *condition) : *waterfall_condition;
  }
  return step_conditions;
}

std::optional<std::string> waterfall_run_condition(std::span<const model::FieldDef> fields,
                                                   std::span<const std::string> step_field_ids) {
  if (step_field_ids.empty() || fields.empty()) return std::nullopt;
  const model::FieldDef* first = model::find_field(fields, step_field_ids.front());
  if (first == nullptr) return std::nullopt;
  const auto* enrichment = first->type.get_if<model::FieldType::Enrichment>();
  if (enrichment == nullptr || !enrichment->config->run_condition) return std::nullopt;
  return enrichment->config->run_condition->expression;
}

}  // namespace korvell::connector_kit
