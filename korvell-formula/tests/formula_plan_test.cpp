#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/compute/formula_plan.hpp"
#include "model/cell_override.hpp"

namespace korvell::formula {
namespace {

model::FieldDef stored(std::string id, model::FieldType type = model::FieldType::Text{}) {
  return {id, id, id, std::move(type)};
}

model::FieldDef formula(std::string id, std::string expression) {
  model::FieldType::Formula f;
  f.definition.expression = std::move(expression);
  return {id, id, id, model::FieldType(std::move(f))};
}

model::FieldType select_type(bool multi) {
  model::SelectConfig config;
  config.choices = {{model::ChoiceColor::Blue, "c_won", "Won"},
                    {model::ChoiceColor::Red, "c_red", "Red"},
                    {model::ChoiceColor::Blue, "c_blue", "Blue"}};
  if (multi) return model::FieldType::MultiSelect{config};
  return model::FieldType::SingleSelect{config};
}

std::string show(const FieldComputation& r) { return r ? value_debug(*r) : r.error().cell_text(); }

TEST(FormulaPlanTest, ComputesChainsCyclesMissingFieldsAndSelects) {
  const std::vector<model::FieldDef> fields = {
      stored("c", model::FieldType::Number{}),
      formula("a", "{b} + 1"),
      formula("b", "{c} * 2"),
      formula("x", "{y}"),
      formula("y", "{x}"),
      formula("z", "{x} & \"x\""),
      formula("m", "{zz} + 1"),
      formula("m2", "{m}"),
      formula("bad", "1 +"),
      formula("nan", "0 * {inf}"),
      stored("inf", model::FieldType::Number{}),
      stored("stage", select_type(false)),
      stored("tags", select_type(true)),
      formula("won", "{stage} == \"Won\""),
      formula("stage_f", "{stage}"),
      formula("tags_f", "{tags}"),
      formula("doc_f", "JSON_LOOKUP({doc}, \"/a/1\")"),
      stored("doc", model::FieldType::Json{}),
  };
  const FormulaPlan plan = compile_table_formulas(fields);
  struct Case {
    FormulaRow record;
    std::string field;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"c", FormulaValue::number(3)}}, "a", "Number(7.0)"},
      {{}, "a", "Null"},
      {{}, "b", "Null"},
      {{}, "x", "#ERROR!cycle"},
      {{}, "y", "#ERROR!cycle"},
      {{}, "z", "#ERROR!cycle"},
      {{}, "m", "#ERROR!missing:zz"},
      {{{"zz", FormulaValue::number(1)}}, "m", "Number(2.0)"},
      {{}, "m2", "#ERROR!missing:zz"},
      {{}, "bad", "#ERROR!unexpected end of expression at position 3"},
      {{{"inf", FormulaValue::number(std::numeric_limits<double>::infinity())}}, "nan", "Null"},
      {{{"stage", FormulaValue::text("c_won")}}, "won", "Boolean(true)"},
      {{{"stage", FormulaValue::text("nope")}}, "stage_f", "Null"},
      {{{"tags", FormulaValue::json(R"(["c_red","x","c_blue"])")}}, "tags_f", "Json(\"[\\\"Red\\\",\\\"Blue\\\"]\")"},
      {{{"doc", FormulaValue::json(R"({"a":[1,"two"]})")}}, "doc_f", "Text(\"two\")"},
      {{{"doc", FormulaValue::json("{bad")}}, "doc_f", "#ERROR!invalid JSON lookup source or path"},
      {{{"doc", FormulaValue::text(R"({"a":[1,2]})")}}, "doc_f", "Number(2.0)"},
      {{{"c", FormulaValue::number(5)}}, "c", "Number(5.0)"},
      {{}, "unknown", "Null"},
  };
  for (const auto& c : cases) {
    RowEvalState state;
    EXPECT_EQ(show(compute_formula_field(plan, c.record, c.field, state)), c.expected) << c.field;
  }
}

TEST(FormulaPlanTest, ManualOverrideHoldsUntilTheComputedValueChanges) {
  const std::vector<model::FieldDef> fields = {stored("c", model::FieldType::Number{}), formula("a", "{c} + 1")};
  const FormulaPlan plan = compile_table_formulas(fields);
  FormulaRow record{{"c", FormulaValue::number(1)}};
  record["a"] = model::make_override_cell(FormulaValue::text("manual"), FormulaValue::number(2));
  EXPECT_EQ(show(compute_field_with_fresh_state(plan, record, "a")), "Text(\"manual\")");
  record["c"] = FormulaValue::number(5);
  EXPECT_EQ(show(compute_field_with_fresh_state(plan, record, "a")), "Number(6.0)");
}

TEST(FormulaPlanTest, BudgetRunsOutOnLongChains) {
  // f0 = {f1} + 1, ..., a chain needing more than 100,000 computations when
  // every field reads the next twice over distinct paths is too slow to
  // build; instead a state that has already spent its budget shows the
  // failure and the 100,000th step still runs.
  const std::vector<model::FieldDef> fields = {formula("a", "1"), formula("b", "{a}")};
  const FormulaPlan plan = compile_table_formulas(fields);
  RowEvalState state;
  state.steps = kRowFormulaBudget - 1;
  EXPECT_EQ(show(compute_formula_field(plan, {}, "a", state)), "Number(1.0)");
  RowEvalState spent;
  spent.steps = kRowFormulaBudget;
  EXPECT_EQ(show(compute_formula_field(plan, {}, "a", spent)), "#ERROR!row formula budget exceeded after 100000 steps");
  RowEvalState nearly;
  nearly.steps = kRowFormulaBudget - 1;
  EXPECT_EQ(show(compute_formula_field(plan, {}, "b", nearly)),
            "#ERROR!row formula budget exceeded after 100000 steps");
}

// k0 = 1, k1 = {k0} + 1, ...: each field reads the one before it.
std::vector<model::FieldDef> formula_chain(std::size_t length) {
  std::vector<model::FieldDef> fields;
  fields.reserve(length);
  fields.push_back(formula("k0", "1"));
  for (std::size_t i = 1; i < length; ++i) {
    fields.push_back(formula("k" + std::to_string(i), "{k" + std::to_string(i - 1) + "} + 1"));
  }
  return fields;
}

TEST(FormulaPlanTest, ChainsAsLongAsTheBudgetRunWithoutExhaustingTheStack) {
  // 100,001 fields: computing the last needs one step more than the budget,
  // computing the one before it exactly the budget.
  const FormulaPlan plan = compile_table_formulas(formula_chain(kRowFormulaBudget + 1));
  const std::string last = "k" + std::to_string(kRowFormulaBudget);
  const std::string before_last = "k" + std::to_string(kRowFormulaBudget - 1);
  EXPECT_EQ(show(compute_field_with_fresh_state(plan, {}, last)),
            "#ERROR!row formula budget exceeded after 100000 steps");
  EXPECT_EQ(show(compute_field_with_fresh_state(plan, {}, before_last)), "Number(100000.0)");
  RowEvalState state;
  EXPECT_EQ(show(compute_formula_field(plan, {}, last, state)),
            "#ERROR!row formula budget exceeded after 100000 steps");
  EXPECT_EQ(state.steps, kRowFormulaBudget);

  // The same chain closed into a loop is one long cycle.
  std::vector<model::FieldDef> loop = formula_chain(kRowFormulaBudget + 1);
  loop.front() = formula("k0", "{" + last + "} + 1");
  const FormulaPlan looped = compile_table_formulas(loop);
  EXPECT_EQ(show(compute_field_with_fresh_state(looped, {}, last)), "#ERROR!cycle");
  EXPECT_EQ(show(compute_field_with_fresh_state(looped, {}, "k0")), "#ERROR!cycle");

  FormulaReferenceGraph graph;
  for (std::size_t i = 1; i <= kRowFormulaBudget; ++i) {
    graph["k" + std::to_string(i)] = {"k" + std::to_string(i - 1)};
  }
  EXPECT_EQ(find_formula_cycle("top", {last}, graph), std::nullopt);
  auto cycle = find_formula_cycle("k0", {last}, graph);
  ASSERT_TRUE(cycle.has_value());
  EXPECT_EQ(cycle->size(), kRowFormulaBudget + 1);
  EXPECT_EQ(cycle->front(), "k0");
  EXPECT_EQ(cycle->back(), "k1");
}

TEST(FormulaPlanTest, BudgetStopsAnExplodingComputationWhenTheMemoIsFull) {
  // f_i and g_i both read f_(i+1) and g_(i+1): without the memo, computing
  // f_0 takes about 2^21 steps.
  std::vector<model::FieldDef> fields;
  for (int i = 0; i < 20; ++i) {
    const std::string next = std::to_string(i + 1);
    fields.push_back(formula("f" + std::to_string(i), "{f" + next + "} + {g" + next + "}"));
    fields.push_back(formula("g" + std::to_string(i), "{f" + next + "} - {g" + next + "}"));
  }
  fields.push_back(formula("f20", "1"));
  fields.push_back(formula("g20", "2"));
  const FormulaPlan plan = compile_table_formulas(fields);
  RowEvalState full;
  full.memo_bytes = kMemoLimitBytes;
  EXPECT_EQ(show(compute_formula_field(plan, {}, "f0", full)), "#ERROR!row formula budget exceeded after 100000 steps");
  EXPECT_EQ(full.steps, kRowFormulaBudget);
  // With room in the memo every field is evaluated once; each read of a
  // memoised field still takes a step: f0, then two reads per field below it.
  RowEvalState roomy;
  EXPECT_TRUE(compute_formula_field(plan, {}, "f0", roomy).has_value());
  EXPECT_EQ(roomy.steps, 79u);
}

TEST(FormulaPlanTest, MemoSharesInputsAndStopsAtItsLimit) {
  const std::vector<model::FieldDef> fields = {formula("shared", "1 + 1"), formula("p", "{shared} * 2"),
                                               formula("q", "{shared} * 3")};
  const FormulaPlan plan = compile_table_formulas(fields);
  RowEvalState state;
  ASSERT_TRUE(compute_formula_field(plan, {}, "p", state).has_value());
  ASSERT_TRUE(compute_formula_field(plan, {}, "q", state).has_value());
  // p: p + shared; q: q + memo hit on shared.
  EXPECT_EQ(state.steps, 4u);
  EXPECT_EQ(state.memo.size(), 3u);
  EXPECT_EQ(state.memo_bytes, kMemoInitialBytes + 3 * kMemoEntryOverheadBytes + 6 + 1 + 1);

  RowEvalState full;
  full.memo_bytes = kMemoLimitBytes - 10;
  ASSERT_TRUE(compute_formula_field(plan, {}, "p", full).has_value());
  EXPECT_TRUE(full.memo.empty());
}

TEST(FormulaPlanTest, FillWritesValuesAndErrorTextsInTableOrder) {
  const std::vector<model::FieldDef> fields = {stored("c", model::FieldType::Number{}), formula("a", "{c} + 1"),
                                               formula("e", "{zz}"), formula("b", "{a} * 2")};
  const FormulaPlan plan = compile_table_formulas(fields);
  FormulaRow record{{"c", FormulaValue::number(1)}, {"a", FormulaValue::text("stale")}};
  fill_formula_cells(plan, record);
  EXPECT_EQ(record["a"], FormulaValue::number(2));
  EXPECT_EQ(record["b"], FormulaValue::number(4));
  EXPECT_EQ(record["e"], FormulaValue::text("#ERROR!missing:zz"));

  FormulaRow partial{{"c", FormulaValue::number(1)}};
  fill_formula_cells(plan, partial, std::vector<std::string>{"c", "b"});
  EXPECT_EQ(partial.size(), 2u);
  EXPECT_EQ(partial["b"], FormulaValue::number(4));
}

TEST(FormulaPlanTest, InputsOfFieldsAndCycles) {
  const std::vector<model::FieldDef> fields = {formula("A", "{B} + {C}"), formula("B", "{D}"), stored("C"),
                                               stored("D")};
  const FormulaPlan plan = compile_table_formulas(fields);
  EXPECT_EQ(fields_with_formula_inputs(plan, std::vector<std::string>{"A"}),
            (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(fields_with_formula_inputs(plan, std::vector<std::string>{"C"}), (std::vector<std::string>{"C"}));

  const FormulaReferenceGraph graph = {{"G", {"H"}}, {"H", {"G"}}};
  EXPECT_EQ(find_formula_cycle("F", {"G"}, graph), (std::vector<std::string>{"G", "H"}));
  EXPECT_EQ(find_formula_cycle("F", {"X"}, graph), std::nullopt);
  EXPECT_EQ(find_formula_cycle("G", {"G"}, graph), (std::vector<std::string>{"G"}));
}

TEST(FormulaPlanTest, JsonDocumentsAreParsedOncePerState) {
  RowEvalState state;
  auto first = cached_json_document(state, "doc", R"({"a":1})");
  auto second = cached_json_document(state, "doc", R"({"a":1})");
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(state.document_bytes, 7u);

  RowEvalState full;
  full.document_bytes = kDocumentCacheLimitBytes - 3;
  auto big = cached_json_document(full, "doc", R"({"a":1})");
  ASSERT_TRUE(big->has_value());
  EXPECT_TRUE(full.documents.empty());
}

}  // namespace
}  // namespace korvell::formula
