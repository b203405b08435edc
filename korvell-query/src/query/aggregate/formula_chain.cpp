#include "query/aggregate/formula_chain.hpp"

#include "formula/formula_checks.hpp"
#include "formula/parser.hpp"

namespace korvell::query {

using model::ModelError;

model::ModelResult<void> check_formula_chain(std::string_view field_id, std::span<const model::FieldDef> fields,
                                             std::set<std::string>& done, std::set<std::string>& visiting,
                                             std::uint32_t depth) {
  if (depth > kMaxFormulaChainDepth) return std::unexpected(ModelError::invalid_value("formula depth"));
  const model::FieldDef* field = model::find_field(fields, field_id);
  if (field == nullptr) return std::unexpected(ModelError::invalid_value("field"));
  const auto* formula = field->type.get_if<model::FieldType::Formula>();
  if (formula == nullptr || done.contains(field->id)) return {};
  if (!visiting.insert(field->id).second) return std::unexpected(ModelError::invalid_value("formula cycle"));
  if (!formula::parse_formula(formula->definition.expression)) {
    return std::unexpected(ModelError::invalid_value("formula expression"));
  }
  for (const auto& ref : formula::formula_text_field_refs(formula->definition.expression)) {
    if (auto ok = check_formula_chain(ref, fields, done, visiting, depth + 1); !ok) return ok;
  }
  visiting.erase(field->id);
  done.insert(field->id);
  return {};
}

}  // namespace korvell::query
