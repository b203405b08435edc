#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formula/catalogue.hpp"
#include "formula/evaluator.hpp"
#include "formula/parser.hpp"

namespace korvell::formula {
namespace {

const std::string kErrorObject = R"({"_korvell_error":{"class":"timeout"}})";
const std::string kSkipMarker = R"({"skipped":"condition_false"})";

// The row most cases read: a blank, numbers, texts, a date, JSON and markers.
FormulaRow fixture_row() {
  return {
      {"blank", FormulaValue::null()},
      {"three", FormulaValue::number(3)},
      {"zero", FormulaValue::number(0)},
      {"nan", FormulaValue::number(std::nan(""))},
      {"empty", FormulaValue::text("")},
      {"space", FormulaValue::text(" ")},
      {"word", FormulaValue::text("word")},
      {"day", FormulaValue::date(1706659200000)},  // 2024-01-31
      {"obj1", FormulaValue::json(R"({"x":1,"y":2})")},
      {"obj2", FormulaValue::json(R"({"y":2,"x":1})")},
      {"arr1", FormulaValue::json("[1]")},
      {"arr1f", FormulaValue::json("[1.0]")},
      {"err", FormulaValue::json(kErrorObject)},
      {"skip", FormulaValue::json(kSkipMarker)},
      {"doc", FormulaValue::json(R"({"a":[{"n":1},{"n":2},{"n":null}],"s":"t"})")},
      {"textdoc", FormulaValue::text(R"({"k":"v"})")},
      {"badjson", FormulaValue::json("{oops")},
  };
}

std::string run(const std::string& text, const FormulaRow& row) {
  auto expr = parse_formula(text);
  if (!expr) return "parse: " + expr.error().to_string();
  auto value = eval_formula_expr(*expr, row, 0);
  if (!value) return "error: " + value.error().to_string();
  return value_debug(*value);
}

TEST(EvalFormulaTest, OperatorsIfAndSpecialCalls) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // field references
      {"1 + {missing}", "error: missing field 'missing'"},
      {"1 + {blank}", "Null"},
      {"{err}", "Json(\"{\\\"_korvell_error\\\":{\\\"class\\\":\\\"timeout\\\"}}\")"},
      // arithmetic
      {"7 / 0", "Null"},
      {"7 / -0", "Null"},
      {"0 / 0", "Null"},
      {"7 / {nan}", "Number(NaN)"},
      {"(1 / 3) * 3 == 1", "Boolean(true)"},
      {"0.1 + 0.2 == 0.3", "Boolean(true)"},
      {"1 == 1 + 1e-15", "Boolean(false)"},
      {"1 != 1 + 1e-15", "Boolean(true)"},
      {"{nan} == {nan}", "Boolean(false)"},
      {"{nan} != 1", "Boolean(false)"},
      {"\"a\" + \"b\"", "Text(\"ab\")"},
      {"\"a\" - \"b\"", "error: cannot apply - to Text(\"a\") and Text(\"b\")"},
      {"\"b\" > \"a\"", "error: cannot apply > to Text(\"b\") and Text(\"a\")"},
      {"\"5\" == 5", "error: cannot apply == to Text(\"5\") and Number(5.0)"},
      {"true == 1", "Boolean(true)"},
      {"true > 0.5", "Boolean(true)"},
      {"true + 1", "error: cannot apply + to Boolean(true) and Number(1.0)"},
      {"-\"a\"", "error: cannot apply - to Number(0.0) and Text(\"a\")"},
      {"-{blank}", "Null"},
      {"{blank} * {blank}", "Null"},
      {"{blank} + \"a\"", "error: cannot apply + to Null and Text(\"a\")"},
      {"{day} + 1", "error: cannot apply + to Date(1706659200000) and Number(1.0)"},
      {"{blank} > 1", "Null"},
      {"{blank} < {blank}", "Null"},
      {"{three} > {nan}", "Boolean(false)"},
      {"true > false", "error: cannot apply > to Boolean(true) and Boolean(false)"},
      // equality
      {"{blank} == \"\"", "Boolean(true)"},
      {"{empty} == \"\"", "Boolean(true)"},
      {"{space} == \"\"", "Boolean(false)"},
      {"{blank} == {blank}", "Boolean(true)"},
      {"{blank} == 0", "Boolean(false)"},
      {"{blank} != false", "Boolean(true)"},
      {"\"A\" == \"a\"", "Boolean(false)"},
      {"{obj1} == {obj2}", "Boolean(true)"},
      {"{arr1} == {arr1f}", "Boolean(false)"},
      {"{obj1} == \"x\"", "error: cannot apply == to Json(\"{\\\"x\\\":1,\\\"y\\\":2}\") and Text(\"x\")"},
      {"{blank} == {obj1}", "Boolean(false)"},
      {"{badjson} == {badjson}", "Boolean(true)"},
      {"1 == {day}", "error: cannot apply == to Number(1.0) and Date(1706659200000)"},
      // instants
      {"{day} == \"2024-01-31\"", "Boolean(true)"},
      {"{day} < \"2024-02-01\"", "Boolean(true)"},
      {"{day} < \"\"", "Null"},
      {"{day} == \"\"", "Boolean(false)"},
      {"{day} != {blank}", "Boolean(true)"},
      {"{day} < \"soon\"", "error: cannot apply < to Date(1706659200000) and Text(\"soon\")"},
      // concatenation
      {"{blank} & \"x\"", "Text(\"x\")"},
      {"1 & true & {day}", "Text(\"1true2024-01-31\")"},
      {"2.5 & \"\"", "Text(\"2.5\")"},
      // IF
      {"IF({blank}, 1, 2)", "Number(2.0)"},
      {"IF({three}, 1, 2)", "Number(1.0)"},
      {"IF({nan}, 1, 2)", "Number(1.0)"},
      {"IF({zero}, 1, 2)", "Number(2.0)"},
      {"IF(\"yes\", 1, 2)", "error: IF condition must be boolean, got Text(\"yes\")"},
      {"IF({empty}, 1, 2)", "error: IF condition must be boolean, got Text(\"\")"},
      {"IF(true, 1, 1 / \"x\")", "Number(1.0)"},
      {"IF({missing}, 1, 2)", "error: missing field 'missing'"},
      // enrichment error cells read as blank by operators and IF
      {"{err} + 1", "Null"},
      {"IF({err}, 1, 2)", "Number(2.0)"},
      {"{err} == \"\"", "Boolean(true)"},
      {"{skip} == \"\"", "Boolean(true)"},
      // first error wins, left before right
      {"{missing} + (1 - \"a\")", "error: missing field 'missing'"},
      {"(1 - \"a\") + {missing}", "error: cannot apply - to Number(1.0) and Text(\"a\")"},
      // ISERROR
      {"ISERROR(1 + \"a\")", "Boolean(true)"},
      {"ISERROR(1 + 1)", "Boolean(false)"},
      {"ISERROR({blank})", "Boolean(false)"},
      {"ISERROR({missing})", "error: missing field 'missing'"},
      {"ISERROR({nan})", "Boolean(true)"},
      {"ISERROR(1e400)", "Boolean(true)"},
      // JSON_LOOKUP
      {"JSON_LOOKUP({doc}, \"/a/0/n\")", "Number(1.0)"},
      {"JSON_LOOKUP({doc}, \"/a/*/n\")", "Null"},
      {"JSON_LOOKUP({doc}, \"/a/01/n\")", "Null"},
      {"JSON_LOOKUP({doc}, \"/a/2/n\")", "Null"},
      {"JSON_LOOKUP({doc}, \"/s\")", "Text(\"t\")"},
      {"JSON_LOOKUP({doc}, \"/a/0\")", "Json(\"{\\\"n\\\":1}\")"},
      {"JSON_LOOKUP({textdoc}, \"/k\")", "Text(\"v\")"},
      {"JSON_LOOKUP({word}, \"/k\")", "Null"},
      {"JSON_LOOKUP({three}, \"/k\")", "Null"},
      {"JSON_LOOKUP({badjson}, \"/k\")", "error: invalid JSON lookup source or path"},
      {"JSON_LOOKUP({err}, \"/_korvell_error/class\")", "Text(\"timeout\")"},
      {"JSON_LOOKUP({missing}, \"/k\")", "error: missing field 'missing'"},
  };
  const FormulaRow row = fixture_row();
  for (const auto& c : cases) EXPECT_EQ(run(c.text, row), c.expected) << c.text;
}

TEST(EvalFormulaTest, CellLimitOnJoinedText) {
  const FormulaRow row = {
      {"a60", FormulaValue::text(std::string(60000, 'a'))},
      {"b50", FormulaValue::text(std::string(50000, 'b'))},
  };
  EXPECT_EQ(run("{a60} & {a60}", row), "error: result is 120000 bytes, over the 100000 byte cell limit");
  EXPECT_EQ(run("{a60} + {a60}", row), "error: result is 120000 bytes, over the 100000 byte cell limit");
  auto expr = parse_formula("{b50} & {b50}");
  ASSERT_TRUE(expr.has_value());
  auto value = eval_formula_expr(*expr, row, 0);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->as_text().size(), 100000u);
}

TEST(EvalFormulaTest, DepthLimitAndHandBuiltCalls) {
  const FormulaRow row;
  auto one = FormulaExpr::make_literal(FormulaValue::number(1));
  EXPECT_EQ(eval_formula_expr(one, row, 32).value(), FormulaValue::number(1));
  EXPECT_EQ(eval_formula_expr(one, row, 33).error().to_string(), "evaluation depth 33 exceeded");
  auto sum = FormulaExpr::binary(BinOp::Add, one, one);
  EXPECT_EQ(eval_formula_expr(sum, row, 32).error().to_string(), "evaluation depth 33 exceeded");

  struct Case {
    FormulaExpr expr;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FormulaExpr::call("SQRT", {one, one}), "unknown function 'SQRT'"},
      {FormulaExpr::call("IF", {one, one}), "unknown function 'IF'"},
      {FormulaExpr::call("NOPE", {one}), "unknown function 'NOPE'"},
      {FormulaExpr::call("ISERROR", {one, one}), "unknown function 'ISERROR'"},
      {FormulaExpr::call("JSON_LOOKUP", {FormulaExpr::field_ref("a"), one}), "invalid JSON lookup source or path"},
      {FormulaExpr::call("JSON_LOOKUP",
                         {FormulaExpr::field_ref("a"), FormulaExpr::make_literal(FormulaValue::text("/a/"))}),
       "invalid JSON lookup source or path"},
  };
  for (const auto& c : cases) {
    auto value = eval_formula_expr(c.expr, row, 0);
    ASSERT_FALSE(value.has_value()) << c.expected;
    EXPECT_EQ(value.error().to_string(), c.expected);
  }
}

TEST(EvalFormulaTest, RowsWithoutAnAttachedBodyFailClearly) {
  // Every row either has a body or fails with the unknown-function error
  // naming it; none returns a made-up value.
  for (const auto& row : formula_function_catalogue()) {
    if (row.implementation == FormulaFunctionImpl::Special || row.evaluator() != nullptr) continue;
    std::vector<FormulaExpr> args(row.min_args, FormulaExpr::make_literal(FormulaValue::number(1)));
    auto value = eval_formula_expr(FormulaExpr::call(std::string(row.name), std::move(args)), FormulaRow{}, 0);
    ASSERT_FALSE(value.has_value()) << row.name;
    EXPECT_EQ(value.error().to_string(), "unknown function '" + std::string(row.name) + "'");
  }
}

TEST(EvalFormulaTest, FirstNonblankStopsAtTheFirstNonBlankStep) {
  const auto* first_nonblank = find_formula_function("FIRST_NONBLANK");
  const auto* coalesce = find_formula_function("COALESCE");
  if (first_nonblank->evaluator() == nullptr || coalesce->evaluator() == nullptr ||
      find_formula_function("NOT")->evaluator() == nullptr) {
    GTEST_SKIP() << "logic functions not attached";
  }
  const FormulaRow row = fixture_row();
  EXPECT_EQ(run("FIRST_NONBLANK(\"\", \"b\", NOT(\"x\"))", row), "Text(\"b\")");
  EXPECT_EQ(run("{err} ?? \"b\"", row), "Text(\"b\")");
  EXPECT_EQ(run("COALESCE(\"\", \"b\", NOT(\"x\"))", row), "error: NOT expects true or false, got Text(\"x\")");
}

TEST(EvaluationErrorTest, DisplayTexts) {
  struct Case {
    FormulaEvalError error;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FormulaEvalError::missing_field("a"), "missing field 'a'"},
      {FormulaEvalError::operand_mismatch(BinOp::Concat, FormulaValue::null(), FormulaValue::boolean(true)),
       "cannot apply & to Null and Boolean(true)"},
      {FormulaEvalError::condition_not_boolean(FormulaValue::date(0)), "IF condition must be boolean, got Date(0)"},
      {FormulaEvalError::unknown_function("X"), "unknown function 'X'"},
      {FormulaEvalError::type_mismatch("ROUND", "a number", FormulaValue::text("x")),
       "ROUND expects a number, got Text(\"x\")"},
      {FormulaEvalError::invalid_json_lookup(), "invalid JSON lookup source or path"},
      {FormulaEvalError::result_too_large(120000), "result is 120000 bytes, over the 100000 byte cell limit"},
      {FormulaEvalError::budget_exceeded(100000), "row formula budget exceeded after 100000 steps"},
      {FormulaEvalError::depth_exceeded(33), "evaluation depth 33 exceeded"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.expected);
}

TEST(FormulaValueTest, DebugForms) {
  struct Case {
    FormulaValue value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FormulaValue::number(1), "Number(1.0)"},
      {FormulaValue::number(0.25), "Number(0.25)"},
      {FormulaValue::number(1e16), "Number(1e16)"},
      {FormulaValue::number(1.5e-5), "Number(1.5e-5)"},
      {FormulaValue::number(0.00001), "Number(1e-5)"},
      {FormulaValue::number(0.0001), "Number(0.0001)"},
      {FormulaValue::number(123456789012345.0), "Number(123456789012345.0)"},
      {FormulaValue::number(-2.5), "Number(-2.5)"},
      {FormulaValue::number(0), "Number(0.0)"},
      {FormulaValue::number(-std::numeric_limits<double>::infinity()), "Number(-inf)"},
      {FormulaValue::text("a\"b"), "Text(\"a\\\"b\")"},
      {FormulaValue::text("a\\b\n\t"), "Text(\"a\\\\b\\n\\t\")"},
      {FormulaValue::text("it's"), "Text(\"it's\")"},
      {FormulaValue::text("x\u00a0"), "Text(\"x\\u{a0}\")"},
      {FormulaValue::text("é"), "Text(\"é\")"},
      {FormulaValue::json("[1]"), "Json(\"[1]\")"},
      {FormulaValue::null(), "Null"},
      {FormulaValue::date(0), "Date(0)"},
      {FormulaValue::date(86400000), "Date(86400000)"},
      {FormulaValue::boolean(false), "Boolean(false)"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_debug(c.value), c.expected);
}

TEST(FormulaValueTest, EnrichmentErrorCellsAndBlankness) {
  struct Case {
    FormulaValue value;
    bool error_cell;
    bool blank;
  };
  const std::vector<Case> cases = {
      {FormulaValue::json(R"({"skipped":"condition_false"})"), true, true},
      {FormulaValue::json(R"({"skipped":"cap_reached"})"), true, true},
      {FormulaValue::json(R"({"skipped":"condition_false","x":1})"), false, false},
      {FormulaValue::json(R"({"skipped":"other"})"), false, false},
      {FormulaValue::json(R"({"_korvell_error":null})"), true, false},
      {FormulaValue::json(R"({"_korvell_error":{"class":"x"},"y":1})"), true, false},
      {FormulaValue::text(R"({"_korvell_error":{}})"), false, false},
      {FormulaValue::json(R"({"_korvell\u005ferror":1})"), false, false},
      {FormulaValue::json(R"([{"_korvell_error":1}])"), false, false},
      {FormulaValue::json("{korvell_error"), false, false},
      {FormulaValue::json("null"), false, true},
      {FormulaValue::json("[]"), false, true},
      {FormulaValue::json("{}"), false, true},
      {FormulaValue::json("\"\""), false, false},
      {FormulaValue::json("[0]"), false, false},
      {FormulaValue::null(), false, true},
      {FormulaValue::text(""), false, true},
      {FormulaValue::text(" \u00a0\t"), false, true},
      {FormulaValue::text("a"), false, false},
      {FormulaValue::number(0), false, false},
      {FormulaValue::boolean(false), false, false},
      {FormulaValue::date(0), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_enrichment_error_cell(c.value), c.error_cell) << value_debug(c.value);
    EXPECT_EQ(is_formula_blank(c.value), c.blank) << value_debug(c.value);
  }
}

TEST(FormulaValueTest, TextForm) {
  EXPECT_EQ(formula_text_form(FormulaValue::null()), "");
  EXPECT_EQ(formula_text_form(FormulaValue::number(3)), "3");
  EXPECT_EQ(formula_text_form(FormulaValue::number(2.5)), "2.5");
  EXPECT_EQ(formula_text_form(FormulaValue::number(std::numeric_limits<double>::infinity())), "Infinity");
  EXPECT_EQ(formula_text_form(FormulaValue::boolean(true)), "true");
  EXPECT_EQ(formula_text_form(FormulaValue::json("[1]")), "[1]");
}

}  // namespace
}  // namespace korvell::formula
