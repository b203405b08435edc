#include "model/kit_mapping.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

FieldType number_formula() {
  FieldType::Formula f;
  f.definition.result_type = FormulaResultType::Number;
  return f;
}

std::vector<KitMappingProblem> all_problems(std::span<const KitInput> inputs, const KitMapping& mapping,
                                            std::span<const KitTableField> fields) {
  std::vector<KitMappingProblem> out;
  auto problems = kit_mapping_problems(inputs, mapping, fields);
  while (auto p = problems.next()) out.push_back(std::move(*p));
  return out;
}

TEST(KitMapping, ProblemsPerInput) {
  const std::vector<KitTableField> fields = {
      {"score", number_formula()},     {"name", FieldType::Text{}}, {"tags", FieldType::MultiSelect{}},
      {"plain", FieldType::Formula{}}, {"when", FieldType::Date{}},
  };
  struct Case {
    KitValueType type;
    std::string field;
    bool problem;
  };
  const Case cases[] = {
      {KitValueType::Number, "score", false}, {KitValueType::Number, "name", true}, {KitValueType::Json, "tags", false},
      {KitValueType::Any, "name", false},     {KitValueType::Date, "plain", false}, {KitValueType::Date, "when", false},
      {KitValueType::Text, "when", true},
  };
  for (const auto& c : cases) {
    const std::vector<KitInput> inputs = {{"in", c.type}};
    const auto problems = all_problems(inputs, {{"in", c.field}}, fields);
    EXPECT_EQ(problems.size(), c.problem ? 1u : 0u) << c.field;
  }

  const std::vector<KitInput> inputs = {
      {"a", KitValueType::Text}, {"b", KitValueType::Number}, {"c", KitValueType::Any}, {"d", KitValueType::Text}};
  const auto problems = all_problems(inputs, {{"b", "name"}, {"c", "gone"}, {"d", "name"}}, fields);
  EXPECT_EQ(problems, (std::vector<KitMappingProblem>{{KitMappingProblem::Unmapped{"a"}},
                                                      {KitMappingProblem::TypeMismatch{"b", "name"}},
                                                      {KitMappingProblem::FieldMissing{"c", "gone"}}}));
}

TEST(KitMapping, StepIdsAndReferences) {
  const std::vector<KitStep> steps = {{"b"}, {"a"}, {"b"}};
  EXPECT_EQ(kit_step_id_set(steps), (std::set<std::string>{"a", "b"}));
  const std::set<std::string> known = {"a", "b"};
  EXPECT_TRUE(names_known_once(std::vector<std::string>{"a", "b", "a"}, known));
  EXPECT_TRUE(names_known_once(std::vector<std::string>{"a", "c"}, known));
  EXPECT_FALSE(names_known_once(std::vector<std::string>{"b", "a"}, known));
  EXPECT_TRUE(names_known_once(std::vector<std::string>{"a"}, {}));
  EXPECT_FALSE(names_known_once(std::vector<std::string>{}, {}));
}

}  // namespace
}  // namespace korvell::model
