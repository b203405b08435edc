#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "connector_kit/waterfall_texts.hpp"
#include "formula/evaluator.hpp"
#include "formula/parser.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using O = OutcomeClass;
using C = ResultCapability;

std::string expr(std::string_view step, std::string_view accept, std::string_view key = "email") {
  return fmt::format("IF({}, JSON_LOOKUP({{{}}}, \"/_korvell_result/{}\"), \"\")", accept, step, key);
}
std::string outcome_is(std::string_view step, std::string_view name) {
  return fmt::format("JSON_LOOKUP({{{}}}, \"/_korvell_outcome\") == \"{}\"", step, name);
}
std::string lost(std::string_view step) {
  return fmt::format("JSON_LOOKUP({{{}}}, \"/_korvell_error/class\") == \"provider_response_lost\"", step);
}

TEST(WaterfallTexts, TwoEmailFinderSteps) {
  const std::vector<std::string> steps = {"S1", "S2"};
  const std::vector<std::vector<O>> accepts = {{O::Valid}, {O::Valid}};
  const auto texts = waterfall_formula_texts(steps, C::EmailFinder, accepts);
  const std::string e1 = expr("S1", outcome_is("S1", "valid"));
  const std::string e2 = expr("S2", outcome_is("S2", "valid"));
  EXPECT_EQ(
      e1, R"(IF(JSON_LOOKUP({S1}, "/_korvell_outcome") == "valid", JSON_LOOKUP({S1}, "/_korvell_result/email"), ""))");
  EXPECT_EQ(texts.merged_formula, "FIRST_NONBLANK(" + e1 + ", " + e2 + ")");
  ASSERT_EQ(texts.step_conditions.size(), 2u);
  EXPECT_EQ(texts.step_conditions[0], std::nullopt);
  EXPECT_EQ(texts.step_conditions[1], "AND(ISBLANK(" + e1 + "), NOT(" + lost("S1") + "))");

  const auto definition = merged_formula_definition(steps, C::EmailFinder, accepts);
  EXPECT_EQ(definition.expression, texts.merged_formula);
  EXPECT_EQ(definition.language_version, 1u);
  EXPECT_EQ(definition.referenced_field_ids, steps);
  EXPECT_EQ(definition.result_type, std::nullopt);
  EXPECT_EQ(definition.format, std::nullopt);
}

TEST(WaterfallTexts, StepExpressionByClassesAndCapability) {
  struct Case {
    std::vector<O> accepts;
    C capability;
    std::string expected;
  };
  const Case cases[] = {
      {{O::Valid, O::CatchAll},
       C::EmailFinder,
       expr("S", "OR(" + outcome_is("S", "valid") + ", " + outcome_is("S", "catch_all") + ")")},
      {{O::CatchAll, O::Valid},
       C::EmailFinder,
       expr("S", "OR(" + outcome_is("S", "catch_all") + ", " + outcome_is("S", "valid") + ")")},
      {{O::Valid}, C::EmailValidation, expr("S", outcome_is("S", "valid"), "verdict")},
      {{O::Valid}, C::PhoneFinder, expr("S", outcome_is("S", "valid"), "phone")},
      {{O::Found}, C::Record, expr("S", outcome_is("S", "found"), "value")},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> steps = {"S"};
    const std::vector<std::vector<O>> accepts = {c.accepts};
    EXPECT_EQ(waterfall_step_expressions(steps, c.capability, accepts), std::vector{c.expected});
  }
}

TEST(WaterfallTexts, LaterStepsWaitForAllEarlierOnes) {
  const std::vector<std::string> steps = {"S1", "S2", "S3"};
  const std::vector<std::vector<O>> accepts = {{O::Valid}, {O::Valid}, {O::Valid}};
  const auto texts = waterfall_formula_texts(steps, C::EmailFinder, accepts);
  const std::string e1 = expr("S1", outcome_is("S1", "valid"));
  const std::string e2 = expr("S2", outcome_is("S2", "valid"));
  EXPECT_EQ(texts.step_conditions[2],
            "AND(ISBLANK(FIRST_NONBLANK(" + e1 + ", " + e2 + ")), NOT(OR(" + lost("S1") + ", " + lost("S2") + ")))");

  // Without error terms the condition is the blank test alone; with two
  // classes each earlier step contributes its terms in list order.
  const std::vector<std::string> expressions = {e1, e2};
  const auto bare = waterfall_step_conditions(steps, expressions, {});
  EXPECT_EQ(bare[1], "ISBLANK(" + e1 + ")");
  const ProviderErrorClass two[] = {ProviderErrorClass::ProviderResponseLost, ProviderErrorClass::RateLimited};
  const auto both = waterfall_step_conditions(steps, expressions, two);
  const std::string rate = R"(JSON_LOOKUP({S1}, "/_korvell_error/class") == "rate_limited")";
  EXPECT_EQ(both[1], "AND(ISBLANK(" + e1 + "), NOT(OR(" + lost("S1") + ", " + rate + ")))");
}

TEST(WaterfallTexts, FewerClassListsThanSteps) {
  const std::vector<std::string> steps = {"S1", "S2", "S3", "S4"};
  const std::vector<std::vector<O>> accepts = {{O::Valid}, {O::Valid}};
  const auto texts = waterfall_formula_texts(steps, C::EmailFinder, accepts);
  EXPECT_EQ(texts.merged_formula, "FIRST_NONBLANK(" + expr("S1", outcome_is("S1", "valid")) + ", " +
                                      expr("S2", outcome_is("S2", "valid")) + ")");
  ASSERT_EQ(texts.step_conditions.size(), 4u);
  EXPECT_EQ(texts.step_conditions[0], std::nullopt);
  EXPECT_NE(texts.step_conditions[1], std::nullopt);
  EXPECT_NE(texts.step_conditions[2], std::nullopt);
  EXPECT_EQ(texts.step_conditions[3], std::nullopt);
}

TEST(WaterfallTexts, WaterfallConditionFoldsIn) {
  EXPECT_EQ(combine_with_waterfall_condition(std::nullopt, {std::nullopt, "B"}),
            (std::vector<std::optional<std::string>>{std::nullopt, "B"}));
  EXPECT_EQ(combine_with_waterfall_condition("W", {std::nullopt, "B", "C"}),
            (std::vector<std::optional<std::string>>{"W", "AND(W, B)", "AND(W, C)"}));
}

TEST(WaterfallTexts, RunConditionOfTheFirstStep) {
  const std::vector<model::FieldDef> fields = {
      testing::enrichment_field("a", "finder_a", "find_email", "{x} == 1"),
      testing::enrichment_field("b", "finder_a", "find_email"),
      model::FieldDef{"t", "t", "t", model::FieldType::Text{}},
  };
  struct Case {
    std::vector<std::string> steps;
    std::optional<std::string> expected;
  };
  const Case cases[] = {{{"a", "b"}, "{x} == 1"},
                        {{"b", "a"}, std::nullopt},
                        {{"t", "a"}, std::nullopt},
                        {{"zz", "a"}, std::nullopt},
                        {{}, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(waterfall_run_condition(fields, c.steps), c.expected);
  EXPECT_EQ(waterfall_run_condition({}, std::vector<std::string>{"a"}), std::nullopt);
}

// The stored texts must be formulas that do what they promise: the merged
// column shows the first accepted answer, and a later step runs only where
// the earlier ones gave nothing and did not lose a billed answer.
TEST(WaterfallTexts, TextsEvaluateAsIntended) {
  const std::vector<std::string> steps = {"s1", "s2"};
  const std::vector<std::vector<O>> accepts = {{O::Valid}, {O::Valid, O::CatchAll}};
  const auto texts = waterfall_formula_texts(steps, C::EmailFinder, accepts);
  auto merged = formula::parse_formula(texts.merged_formula);
  ASSERT_TRUE(merged) << merged.error().to_string();
  auto condition = formula::parse_formula(*texts.step_conditions[1]);
  ASSERT_TRUE(condition) << condition.error().to_string();
  EXPECT_TRUE(formula::check_enrichment_run_condition(*texts.step_conditions[1], {"s1", "s2"}));

  const std::string found = R"({"_korvell_outcome":"valid","_korvell_result":{"email":"a@x.co"}})";
  const std::string catch_all = R"({"_korvell_outcome":"catch_all","_korvell_result":{"email":"b@x.co"}})";
  const std::string missing = R"({"_korvell_outcome":"not_found","_korvell_result":{}})";
  const std::string lost_answer = R"({"_korvell_error":{"class":"provider_response_lost"}})";
  struct Case {
    std::optional<std::string> s1, s2;
    std::string merged;  // "" for blank
    bool step2_runs;
  };
  const Case cases[] = {
      {found, catch_all, "a@x.co", false},    {missing, catch_all, "b@x.co", true},
      {catch_all, std::nullopt, "", true},  // step 1 does not accept catch_all
      {std::nullopt, std::nullopt, "", true}, {lost_answer, std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    formula::FormulaRow row;
    row["s1"] = c.s1 ? model::CellValue::json(*c.s1) : model::CellValue::null();
    row["s2"] = c.s2 ? model::CellValue::json(*c.s2) : model::CellValue::null();
    auto value = formula::eval_formula_expr(*merged, row, 0);
    ASSERT_TRUE(value) << value.error().to_string();
    const std::string* text = value->if_text();
    EXPECT_EQ(text ? *text : std::string(), c.merged) << formula::value_debug(*value);
    auto runs = formula::eval_formula_expr(*condition, row, 0);
    ASSERT_TRUE(runs) << runs.error().to_string();
    ASSERT_TRUE(runs->is_boolean()) << formula::value_debug(*runs);
    EXPECT_EQ(runs->as_boolean(), c.step2_runs) << c.s1.value_or("-");
  }
}

}  // namespace
}  // namespace korvell::connector_kit
