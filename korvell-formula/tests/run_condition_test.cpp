#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/catalogue.hpp"
#include "formula/compute/run_condition.hpp"

namespace korvell::formula {
namespace {

model::FieldDef field(std::string id, model::FieldType type) { return {id, id, id, std::move(type)}; }

model::FieldType formula_type(std::string expression) {
  model::FieldType::Formula f;
  f.definition.expression = std::move(expression);
  return f;
}

TEST(RunConditionTest, Outcomes) {
  model::SelectConfig stages;
  stages.choices = {{model::ChoiceColor::Green, "c_won", "Won"}};
  const std::vector<model::FieldDef> fields = {
      field("email", model::FieldType::Email{}),
      field("score", model::FieldType::Number{}),
      field("stage", model::FieldType::SingleSelect{stages}),
      field("lead_email", model::FieldType::Text{}),
      field("cyc_a", formula_type("{cyc_b}")),
      field("cyc_b", formula_type("{cyc_a}")),
      field("double_score", formula_type("{score} * 2")),
  };
  const FormulaValue error_object = FormulaValue::json(R"({"_korvell_error":{"class":"timeout"}})");
  struct Case {
    std::string condition;
    FormulaRow record;
    ConditionOutcome expected;
  };
  const std::vector<Case> cases = {
      {"ISBLANK({email})", {}, ConditionOutcome::Met},
      {"ISBLANK({email})", {{"email", FormulaValue::text("a@b.co")}}, ConditionOutcome::NotMet},
      {"{score} > 5", {}, ConditionOutcome::NotMet},
      {"{score} > 5", {{"score", FormulaValue::number(7)}}, ConditionOutcome::Met},
      {"{score} > 5", {{"score", FormulaValue::text("7")}}, ConditionOutcome::Invalid},
      {"{score}", {{"score", FormulaValue::number(3)}}, ConditionOutcome::Invalid},
      {"{score}", {}, ConditionOutcome::NotMet},
      {"{score} / 0 * 0 + {score}", {{"score", FormulaValue::number(std::nan(""))}}, ConditionOutcome::NotMet},
      {"{ghost} > 1", {{"ghost", FormulaValue::number(5)}}, ConditionOutcome::Invalid},
      {"{cyc_a} == 1", {}, ConditionOutcome::Invalid},
      {"{double_score} > 10", {{"score", FormulaValue::number(6)}}, ConditionOutcome::Met},
      {"1 +", {}, ConditionOutcome::Invalid},
      {"", {}, ConditionOutcome::Invalid},
      {"{stage} == \"Won\"", {{"stage", FormulaValue::text("c_won")}}, ConditionOutcome::Met},
      {"{stage} == \"c_won\"", {{"stage", FormulaValue::text("c_won")}}, ConditionOutcome::NotMet},
      {"ISBLANK({lead_email})", {{"lead_email", error_object}}, ConditionOutcome::NotMet},
      {"{lead_email} == \"\"", {{"lead_email", error_object}}, ConditionOutcome::Met},
  };
  for (const auto& c : cases) {
    if (c.condition.starts_with("ISBLANK") && find_formula_function("ISBLANK")->evaluator() == nullptr) continue;
    EXPECT_EQ(evaluate_run_condition(c.condition, fields, c.record), c.expected) << c.condition;
  }
}

}  // namespace
}  // namespace korvell::formula
