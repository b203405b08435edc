#include "formula/compute/run_condition.hpp"

#include <cmath>

#include "formula/compute/formula_plan.hpp"
#include "formula/evaluator.hpp"
#include "formula/parser.hpp"

namespace korvell::formula {

ConditionOutcome evaluate_run_condition(std::string_view condition, std::span<const model::FieldDef> fields,
                                        const FormulaRow& record) {
  auto expr = parse_formula(condition);
  if (!expr) return ConditionOutcome::Invalid;
  const FormulaPlan plan = compile_table_formulas(fields);
  FormulaRow row = record;
  for (const auto& id : formula_field_refs(*expr)) {
    if (plan.field(id) == nullptr) return ConditionOutcome::Invalid;
    // Each reference is computed under a state of its own.
    RowEvalState state;
    auto value = compute_formula_field(plan, record, id, state);
    if (!value) return ConditionOutcome::Invalid;
    row.insert_or_assign(id, std::move(*value));
  }
  auto value = eval_formula_expr(*expr, row, 0);
  if (!value) return ConditionOutcome::Invalid;
  if (value->is_boolean()) return value->as_boolean() ? ConditionOutcome::Met : ConditionOutcome::NotMet;
  if (value->is_null()) return ConditionOutcome::NotMet;
  if (value->is_number() && std::isnan(value->as_number())) return ConditionOutcome::NotMet;
  return ConditionOutcome::Invalid;
}

}  // namespace korvell::formula
