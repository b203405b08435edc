#include "model/kit_mapping.hpp"

#include <algorithm>

namespace korvell::model {

std::optional<KitValueType> kit_field_value_kind(const FieldType& type) {
  switch (type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
    case FieldTypeKind::SingleSelect:
      return KitValueType::Text;
    case FieldTypeKind::MultiSelect:
    case FieldTypeKind::Json:
      return KitValueType::Json;
    case FieldTypeKind::Number:
      return KitValueType::Number;
    case FieldTypeKind::Boolean:
      return KitValueType::Boolean;
    case FieldTypeKind::Date:
      return KitValueType::Date;
    case FieldTypeKind::Enrichment:
      return std::nullopt;
    case FieldTypeKind::Formula: {
      const auto& result = type.get_if<FieldType::Formula>()->definition.result_type;
      if (!result) return std::nullopt;
      switch (*result) {
        case FormulaResultType::Number:
          return KitValueType::Number;
        case FormulaResultType::Boolean:
          return KitValueType::Boolean;
        case FormulaResultType::Text:
          return KitValueType::Text;
        case FormulaResultType::Date:
          return KitValueType::Date;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<KitMappingProblem> KitMappingProblems::next() {
  while (at_ < inputs_.size()) {
    const auto& input = inputs_[at_++];
    const auto mapped = mapping_.find(input.name);
    if (mapped == mapping_.end()) return KitMappingProblem{KitMappingProblem::Unmapped{input.name}};
    const auto& field_id = mapped->second;
    const auto field = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == field_id; });
    if (field == fields_.end()) return KitMappingProblem{KitMappingProblem::FieldMissing{input.name, field_id}};
    if (input.value_type == KitValueType::Any) continue;
    const auto kind = kit_field_value_kind(field->second);
    if (kind && *kind != input.value_type) {
      return KitMappingProblem{KitMappingProblem::TypeMismatch{input.name, field_id}};
    }
  }
  return std::nullopt;
}

KitMappingProblems kit_mapping_problems(std::span<const KitInput> inputs, const KitMapping& mapping,
                                        std::span<const KitTableField> fields) {
  return KitMappingProblems(inputs, mapping, fields);
}

std::set<std::string> kit_step_id_set(std::span<const KitStep> steps) {
  std::set<std::string> ids;
  for (const auto& step : steps) ids.insert(step.id);
  return ids;
}

bool names_known_once(std::span<const std::string> names, const std::set<std::string>& known) {
  std::set<std::string_view> seen;
  for (const auto& name : names) {
    if (!known.contains(name) || !seen.insert(name).second) return true;
  }
  return false;
}

}  // namespace korvell::model
