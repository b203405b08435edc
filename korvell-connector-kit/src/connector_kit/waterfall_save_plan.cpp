#include "connector_kit/waterfall_save_plan.hpp"

#include <algorithm>
#include <map>

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "formula/compute/formula_plan.hpp"
#include "formula/parser.hpp"

namespace korvell::connector_kit {

namespace {

std::unexpected<model::ModelError> refuse(std::string_view label) {
  return std::unexpected(model::ModelError::invalid_value(std::string(label)));
}

// The table as it will be: its fields, each replaced by a placed namesake,
// then the placed fields it does not have.
std::vector<model::FieldDef> table_as_it_will_be(std::span<const model::FieldDef> fields,
                                                 std::span<const PlacedField> placed) {
  std::map<std::string, const model::FieldDef*> by_id;
  for (const auto& [field, position] : placed) by_id[field.id] = &field;
  std::vector<model::FieldDef> out;
  for (const auto& field : fields) {
    auto it = by_id.find(field.id);
    out.push_back(it == by_id.end() ? field : *it->second);
    if (it != by_id.end()) by_id.erase(it);
  }
  for (const auto& [field, position] : placed) {
    if (by_id.contains(field.id)) out.push_back(field);
  }
  return out;
}

// The given ids and every formula field that reads them, transitively.
std::set<std::string> downstream_formula_fields(const formula::FormulaPlan& plan, std::set<std::string> ids) {
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& [field_id, entry] : plan.entries()) {
      if (ids.contains(field_id)) continue;
      if (std::ranges::any_of(entry.references, [&](const std::string& ref) { return ids.contains(ref); })) {
        ids.insert(field_id);
        grew = true;
      }
    }
  }
  return ids;
}

model::ModelResult<void> check_waterfall_condition(const std::string& condition,
                                                   std::span<const model::FieldDef> future,
                                                   const WaterfallSaveRequest& request) {
  auto parsed = formula::parse_formula(condition);
  if (!parsed) return std::unexpected(model::ModelError::invalid_formula(parsed.error().to_string()));
  std::set<std::string> reads;
  formula::formula_field_refs_into(*parsed, reads);
  const auto plan = formula::compile_table_formulas(future);
  const auto closure = downstream_formula_fields(plan, std::move(reads));
  const bool own = closure.contains(request.merged_field_id) ||
                   std::ranges::any_of(request.step_field_ids, [&](const auto& id) { return closure.contains(id); });
  if (own) {
    return std::unexpected(
        model::ModelError::InvalidArgument{std::string("run_condition"), std::string(kRunConditionReadsWaterfall)});
  }
  return {};
}

}  // namespace

model::ModelResult<WaterfallSavePlan> plan_waterfall_save(const WaterfallSaveTable& table,
                                                          WaterfallSaveRequest request) {
  if (ProviderDirectory::process().builtin() == nullptr) return refuse("provider pack");
  if (find_waterfall_capability(request.capability) == nullptr) return refuse("waterfall capability");
  const bool valid_only =
      request.capability == ResultCapability::EmailFinder &&
      std::ranges::all_of(request.step_accepts, [](const auto& a) { return a == std::vector{OutcomeClass::Valid}; });
  const auto texts = waterfall_formula_texts(request.step_field_ids, request.capability, request.step_accepts);
  const auto conditions = combine_with_waterfall_condition(request.run_condition, texts.step_conditions);

  const auto future = table_as_it_will_be(table.fields, request.placed);
  std::set<std::string> known_ids;
  for (const auto& field : future) known_ids.insert(field.id);
  if (request.run_condition) {
    if (auto ok = check_waterfall_condition(*request.run_condition, future, request); !ok) {
      return std::unexpected(ok.error());
    }
  }

  for (auto& [field, position] : request.placed) {
    if (field.id == request.merged_field_id) {
      field.type = model::FieldType::Formula{
          merged_formula_definition(request.step_field_ids, request.capability, request.step_accepts)};
      continue;
    }
    auto* enrichment = field.type.get_if<model::FieldType::Enrichment>();
    if (enrichment == nullptr) return refuse("waterfall step");
    std::optional<std::string> condition;
    const auto step = std::ranges::find(request.step_field_ids, field.id);
    const auto index = static_cast<std::size_t>(step - request.step_field_ids.begin());
    if (step != request.step_field_ids.end() && index < conditions.size()) {
      condition = conditions[index];
    } else if (!request.other_ids.contains(field.id)) {
      return refuse("waterfall step");
    }
    model::EnrichmentConfig config = *enrichment->config;
    config.run_condition.reset();
    if (condition) {
      if (auto ok = formula::check_enrichment_run_condition(*condition, known_ids); !ok) {
        return std::unexpected(ok.error());
      }
      config.run_condition = model::RecordPredicate{*condition, {}, {}};
    }
    field.type = model::FieldType::Enrichment{model::Indirect(std::move(config))};
  }

  WaterfallSavePlan plan;
  std::set<std::string> current;
  for (const auto& field : table.fields) current.insert(field.id);
  for (const auto& [field, position] : request.placed) plan.new_column_count += current.contains(field.id) ? 0 : 1;
  plan.fields = std::move(request.placed);
  plan.merged_field_id = std::move(request.merged_field_id);
  plan.step_field_ids = std::move(request.step_field_ids);
  plan.step_accepts = std::move(request.step_accepts);
  plan.valid_only = valid_only;
  plan.capability = request.capability;
  plan.message = std::move(request.message);
  plan.operation = request.operation;
  return plan;
}

}  // namespace korvell::connector_kit
