#include <fmt/format.h>
#include <gtest/gtest.h>

#include "connector_kit/waterfall_membership.hpp"
#include "connector_kit/waterfall_trace.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using O = OutcomeClass;
using K = WaterfallStepState::Kind;
using formula::FormulaRow;
using model::CellValue;
using model::FieldDef;

class WaterfallRows : public ::testing::Test {
 protected:
  void SetUp() override { testing::install_test_catalog(); }

  // Steps a, b, c of e-mail finders accepting [valid], with an optional
  // waterfall condition over the "name" column.
  static std::vector<FieldDef> three_steps(std::optional<std::string> condition = std::nullopt) {
    testing::WaterfallSpec spec;
    spec.steps = {{"a"}, {"b", "finder_b"}, {"c"}};
    spec.waterfall_condition = std::move(condition);
    return testing::waterfall_fields(spec);
  }
  static Waterfall only_waterfall(const std::vector<FieldDef>& fields) {
    auto found = detect_waterfalls(fields);
    EXPECT_EQ(found.size(), 1u);
    return found.front();
  }
};

CellValue outcome_cell(std::string_view outcome, std::string_view email = "") {
  return CellValue::json(
      fmt::format(R"({{"_korvell_outcome":"{}","_korvell_result":{{"email":"{}"}}}})", outcome, email));
}

CellValue error_cell(std::string_view error_class) {
  return CellValue::json(fmt::format(
      R"({{"_korvell_error":{{"class":"{}","label":"Lost","message":"No answer in time."}}}})", error_class));
}

std::vector<K> kinds(const WaterfallRowTrace& trace) {
  std::vector<K> out;
  for (const auto& step : trace.steps) out.push_back(step.state.kind);
  return out;
}

TEST_F(WaterfallRows, AcceptedStepAndTheStatesAroundIt) {
  const auto fields = three_steps();
  const auto waterfall = only_waterfall(fields);
  const FormulaRow row = {{"a", outcome_cell("not_found")}, {"b", outcome_cell("valid", "x@acme.test")}};
  const auto trace = trace_waterfall_row(fields, waterfall, row);
  ASSERT_TRUE(trace);
  EXPECT_TRUE(trace->accepted);
  EXPECT_EQ(trace->accepted_index, 1u);
  EXPECT_EQ(trace->answer, "x@acme.test");
  EXPECT_EQ(kinds(*trace), (std::vector{K::Outcome, K::Outcome, K::ConditionNotMet}));
  EXPECT_EQ(waterfall_step_state_text(trace->steps[0].state), "Not found");
  EXPECT_EQ(trace->steps[2].state.provider_name, "Finder B");
  EXPECT_EQ(trace->steps[1].provider_id, "finder_b");

  EXPECT_TRUE(waterfall_step_should_skip(fields, waterfall, "c", row));   // an earlier step answered
  EXPECT_TRUE(waterfall_step_should_skip(fields, waterfall, "a", row));   // holds a result, another answered
  EXPECT_FALSE(waterfall_step_should_skip(fields, waterfall, "b", row));  // the answer itself
  EXPECT_TRUE(waterfall_step_should_skip(fields, waterfall, "name", row));
  EXPECT_TRUE(earlier_waterfall_step_answered(fields, waterfall, "c", row));
  EXPECT_FALSE(earlier_waterfall_step_answered(fields, waterfall, "a", row));
  EXPECT_FALSE(earlier_waterfall_step_answered(fields, waterfall, "name", row));
}

TEST_F(WaterfallRows, StatesWithoutAnAcceptedStep) {
  const auto fields = three_steps();
  const auto waterfall = only_waterfall(fields);
  struct Case {
    const char* what;
    FormulaRow row;
    std::vector<K> expected;
  };
  const std::vector<Case> cases = {
      {"nothing ran", {}, {K::NotRun, K::NotRun, K::NotRun}},
      {"valid without an answer", {{"b", outcome_cell("valid", "  ")}}, {K::Failed, K::Outcome, K::NotRun}},
      {"the step after an outcome should have run",
       {{"a", outcome_cell("not_found")}},
       {K::Outcome, K::Failed, K::NotRun}},
      {"lost answer stops the chain",
       {{"a", error_cell("provider_response_lost")}},
       {K::Failed, K::ConditionNotMet, K::ConditionNotMet}},
      {"a later step did something",
       {{"a", error_cell("rate_limited")}, {"c", outcome_cell("not_found")}},
       {K::Failed, K::Failed, K::Outcome}},
      {"after an error nothing else", {{"a", error_cell("rate_limited")}}, {K::Failed, K::Failed, K::NotRun}},
      {"not JSON", {{"a", CellValue::text("oops")}}, {K::NotRun, K::NotRun, K::NotRun}},
      {"malformed error",
       {{"a", CellValue::json(R"({"_korvell_error":{"class":"Bad Class"}})")}},
       {K::Failed, K::Failed, K::NotRun}},
  };
  for (const auto& c : cases) {
    const auto trace = trace_waterfall_row(fields, waterfall, c.row);
    ASSERT_TRUE(trace) << c.what;
    EXPECT_FALSE(trace->accepted) << c.what;
    EXPECT_EQ(kinds(*trace), c.expected) << c.what;
    for (const auto& step : {"a", "b", "c"}) EXPECT_FALSE(waterfall_step_should_skip(fields, waterfall, step, c.row));
  }
  const auto lost = trace_waterfall_row(fields, waterfall, {{"a", error_cell("provider_response_lost")}});
  EXPECT_EQ(lost->steps[0].state.error_label, "Lost");
  EXPECT_EQ(waterfall_step_state_text(lost->steps[0].state), "Failed \u00B7 Lost");
  EXPECT_FALSE(lost->steps[1].state.provider_name);
}

TEST_F(WaterfallRows, AcceptedOutcomeNeedsAnAnswerAndLaterStepsAreTried) {
  const auto fields = three_steps();
  const auto waterfall = only_waterfall(fields);
  const FormulaRow row = {{"b", outcome_cell("valid", "")}, {"c", outcome_cell("valid", "c@acme.test")}};
  const auto trace = trace_waterfall_row(fields, waterfall, row);
  ASSERT_TRUE(trace && trace->accepted);
  EXPECT_EQ(trace->accepted_index, 2u);
  EXPECT_EQ(kinds(*trace), (std::vector{K::ConditionNotMet, K::Outcome, K::Outcome}));
  EXPECT_TRUE(waterfall_step_should_skip(fields, waterfall, "b", row));
  // A stored skip marker is no result of the step's own.
  const FormulaRow skipped = {{"b", CellValue::json(R"({"skipped":"condition_false"})")},
                              {"c", outcome_cell("valid", "c@acme.test")}};
  EXPECT_FALSE(waterfall_step_should_skip(fields, waterfall, "b", skipped));
}

TEST_F(WaterfallRows, WaterfallConditionThatTheRowDoesNotPass) {
  const auto fields = three_steps("{name} == \"go\"");
  const auto waterfall = only_waterfall(fields);
  const auto stopped = trace_waterfall_row(fields, waterfall, {{"name", CellValue::text("stop")}});
  EXPECT_EQ(kinds(*stopped), (std::vector{K::ConditionNotMet, K::ConditionNotMet, K::ConditionNotMet}));
  EXPECT_EQ(waterfall_step_state_text(stopped->steps[0].state), "Condition not met");
  const auto passing = trace_waterfall_row(fields, waterfall, {{"name", CellValue::text("go")}});
  EXPECT_EQ(kinds(*passing), (std::vector{K::NotRun, K::NotRun, K::NotRun}));
  // Once a step holds a cell the condition is no longer evaluated.
  const auto ran =
      trace_waterfall_row(fields, waterfall, {{"name", CellValue::text("stop")}, {"a", outcome_cell("not_found")}});
  EXPECT_EQ(kinds(*ran), (std::vector{K::Outcome, K::Failed, K::NotRun}));
}

TEST_F(WaterfallRows, MissingStepColumnFailsTheTrace) {
  auto fields = three_steps();
  auto waterfall = only_waterfall(fields);
  waterfall.step_accepts.pop_back();
  EXPECT_EQ(trace_waterfall_row(fields, waterfall, {}).error(), model::ModelError::invalid_value("waterfall step"));
  EXPECT_FALSE(waterfall_step_should_skip(fields, waterfall, "c", {{"a", outcome_cell("valid", "a@x.test")}}));
  EXPECT_FALSE(earlier_waterfall_step_answered(fields, waterfall, "c", {{"a", outcome_cell("valid", "a@x.test")}}));
}

TEST_F(WaterfallRows, StateTexts) {
  EXPECT_EQ(waterfall_step_state_text({K::Failed, {}, {}, {}}), "Failed");
  EXPECT_EQ(waterfall_step_state_text({K::Outcome, O::AlreadyExists, {}, {}}), "Already exists");
  EXPECT_EQ(waterfall_step_state_text({K::Outcome, O::CatchAll, {}, {}}), "Catch-all");
  EXPECT_EQ(waterfall_step_state_text({K::Running, {}, {}, {}}), "Running");
  EXPECT_EQ(waterfall_step_state_text({K::NotRun, {}, {}, {}}), "Not run");
}

TEST_F(WaterfallRows, MembershipAndNotes) {
  auto fields = three_steps();
  fields.push_back(testing::formula_field("plain", model::FormulaDefinition{"1 + 1", 1, {}, {}, {}}));
  EXPECT_FALSE(waterfall_of_field(fields, "merged"));
  EXPECT_EQ(waterfall_of_field(fields, "b")->merged_field_id, "merged");
  const model::ModelError refusal = model::ModelError::InvalidArgument{
      std::string("field_id"), "this column belongs to a waterfall: change it with Edit waterfall"};
  EXPECT_EQ(ensure_not_waterfall_column(fields, "merged").error(), refusal);
  EXPECT_EQ(ensure_not_waterfall_column(fields, "a").error(), refusal);
  EXPECT_TRUE(ensure_not_waterfall_column(fields, "plain"));
  EXPECT_EQ(resolve_waterfall_step_flag(fields, "a", 0), 0);
  EXPECT_EQ(resolve_waterfall_step_flag(fields, "a", 2), 1);
  EXPECT_EQ(resolve_waterfall_step_flag(fields, "plain", 2), 2);
  EXPECT_EQ(waterfall_step_note(fields, "a"), "Runs first, on every row.");
  EXPECT_EQ(waterfall_step_note(fields, "c"), "Runs only for rows the earlier steps didn't answer.");
  EXPECT_FALSE(waterfall_step_note(fields, "merged"));
  EXPECT_EQ(waterfall_step_note(three_steps("{name} == \"go\""), "a"),
            "Runs first, on rows that pass the waterfall's run condition.");

  // A hand-edited merged formula makes the columns ordinary.
  for (auto& field : fields) {
    if (auto* formula = field.type.get_if<model::FieldType::Formula>(); formula && field.id == "merged") {
      formula->definition.expression += " ";
    }
  }
  EXPECT_TRUE(ensure_not_waterfall_column(fields, "merged"));
  EXPECT_FALSE(waterfall_step_note(fields, "b"));
}

TEST_F(WaterfallRows, StepTitlesAndInputSuggestions) {
  EXPECT_EQ(provider_method_title("finder_b", "find_email"), "Finder B \u00B7 Find email");
  EXPECT_EQ(provider_method_title("nobody", "find"), "nobody \u00B7 find");

  const auto& finder = *find_waterfall_capability(ResultCapability::EmailFinder);
  const std::vector<NamedColumn> one_domain = {{"f1", "Company Website Domain"}, {"f2", "First"}, {"f3", "Surname"}};
  std::vector<std::optional<std::string>> bindings(finder.inputs.size());
  suggest_input_bindings(finder.inputs, one_domain, bindings);
  EXPECT_EQ(bindings[0], "f2");  // first name: the only column of its kind
  EXPECT_EQ(bindings[1], "f3");
  EXPECT_FALSE(bindings[3]);

  // Two columns of one kind: the one named like the input, else none.
  const std::vector<NamedColumn> two = {{"g1", "Given name"}, {"g2", "First name"}, {"g3", "fname"}};
  std::vector<std::optional<std::string>> named(1);
  suggest_input_bindings(finder.inputs, two, named);
  EXPECT_EQ(named[0], "g2");
  const std::vector<NamedColumn> unnamed = {{"g1", "Given name"}, {"g3", "fname"}};
  std::vector<std::optional<std::string>> none(1);
  suggest_input_bindings(finder.inputs, unnamed, none);
  EXPECT_FALSE(none[0]);
  // A bound column is not offered again; an existing binding stays.
  std::vector<std::optional<std::string>> kept = {std::string("x"), std::nullopt};
  suggest_input_bindings(finder.inputs, std::vector<NamedColumn>{{"x", "Last name"}}, kept);
  EXPECT_EQ(kept[0], "x");
  EXPECT_FALSE(kept[1]);
}

}  // namespace
}  // namespace korvell::connector_kit
