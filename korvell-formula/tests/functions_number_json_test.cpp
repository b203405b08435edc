#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functions_eval.hpp"

namespace korvell::formula {
namespace {

using testing::eval_text;
using testing::EvalCase;

TEST(NumberFunctionsTest, Rounding) {
  const std::vector<EvalCase> cases = {
      {"ROUND(2.5)", "Number(3.0)"},
      {"ROUND(-2.5)", "Number(-3.0)"},
      {"ROUND(3.14159, 2)", "Number(3.14)"},
      {"ROUND(2.675, 2)", "Number(2.68)"},
      {"ROUND(1.005, 2)", "Number(1.01)"},
      {"ROUND(9.99, 1)", "Number(10.0)"},
      {"ROUND(0.05, 1)", "Number(0.1)"},
      {"ROUND(1.5, 10)", "Number(1.5)"},
      {"ROUND(0.0000001, 6)", "Number(0.0)"},
      {"ROUND(0.0000005, 6)", "Number(1e-6)"},
      {"ROUND(1e21)", "Number(1e21)"},
      {"ROUND(\"abc\")", "error: ROUND expects a number, got Text(\"abc\")"},
      {"ROUND(1, 11)", "error: ROUND expects digits from 0 to 10, got Number(11.0)"},
      {"ROUND(1, 1.5)", "error: ROUND expects digits from 0 to 10, got Number(1.5)"},
      {"ROUND(1, -1)", "error: ROUND expects digits from 0 to 10, got Number(-1.0)"},
      {"ROUND(1, BLANK())", "error: ROUND expects digits from 0 to 10, got Null"},
      {"ROUND(\"abc\", 20)", "error: ROUND expects digits from 0 to 10, got Number(20.0)"},
      {"ROUND(BLANK(), 2)", "Null"},
      {"ROUNDUP(2.31, 1)", "Number(2.4)"},
      {"ROUNDUP(-2.1)", "Number(-3.0)"},
      {"ROUNDDOWN(2.39, 1)", "Number(2.3)"},
      {"ROUNDDOWN(-2.9)", "Number(-2.0)"},
      {"ROUNDUP(1.1, 2)", "Number(1.1)"},
      {"ROUNDDOWN(0.29, 2)", "Number(0.29)"},
      {"ROUNDUP(2.0000000001)", "Number(2.0)"},
      {"ROUNDUP(\"abc\")", "Null"},
      {"ROUNDUP(1, 11)", "error: ROUNDUP expects digits from 0 to 10, got Number(11.0)"},
      {"ROUNDDOWN(1, \"x\")", "error: ROUNDDOWN expects digits from 0 to 10, got Text(\"x\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(NumberFunctionsTest, ArithmeticGivesBlankForUnusableNumbers) {
  const std::vector<EvalCase> cases = {
      {"ABS(-3)", "Number(3.0)"},
      {"ABS(\"x\")", "Null"},
      {"CEILING(2.1)", "Number(3.0)"},
      {"FLOOR(2.9)", "Number(2.0)"},
      {"INT(-2.5)", "Number(-3.0)"},
      {"INT(BLANK())", "Null"},
      {"MOD(7, 3)", "Number(1.0)"},
      {"MOD(-7, 3)", "Number(2.0)"},
      {"MOD(7, -3)", "Number(-2.0)"},
      {"MOD(5.5, 2)", "Number(1.5)"},
      {"MOD(1, 0)", "Null"},
      {"MOD(\"7\", 3)", "Null"},
      {"POWER(2, 10)", "Number(1024.0)"},
      {"POWER(-8, 1/3)", "Null"},
      {"POWER(0, -1)", "Null"},
      {"POWER(10, 400)", "Null"},
      {"SQRT(16)", "Number(4.0)"},
      {"SQRT(-1)", "Null"},
      {"LOG(100)", "Number(2.0)"},
      {"LOG(8, 2)", "Number(3.0)"},
      {"LOG(0)", "Null"},
      {"LOG(8, 1)", "Null"},
      {"LOG(-8, 2)", "Null"},
      {"LOG(8, 0)", "Number(-0.0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(NumberFunctionsTest, AggregatesSkipWhatIsNotANumber) {
  const std::vector<EvalCase> cases = {
      {"MIN(3, \"1\", BLANK(), 2)", "Number(2.0)"},
      {"MAX(3, \"9\", true, 2)", "Number(3.0)"},
      {"SUM(BLANK(), \"x\")", "Null"},
      {"SUM(1, 2, 3)", "Number(6.0)"},
      {"SUM(-1 * 0)", "Number(-0.0)"},
      {"SUM(1, 1/0)", "Number(1.0)"},
      {"AVERAGE(1, 2, 6)", "Number(3.0)"},
      {"AVERAGE(1, BLANK())", "Number(1.0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(NumberFunctionsTest, SqlForms) {
  struct SqlCase {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> expected;
  };
  const std::vector<SqlCase> cases = {
      {"ROUND", {"x"}, "korvell_round(x, 0)"},
      {"ROUND", {"x", "2"}, "korvell_round(x, 2)"},
      {"ABS", {"x"}, "ABS(x)"},
      {"CEILING", {"x"}, "CEIL(x)"},
      {"INT", {"x"}, "FLOOR(x)"},
      {"AVERAGE",
       {"a", "b"},
       "(SELECT AVG(column1) FROM (VALUES (CAST(a AS DOUBLE PRECISION)), (CAST(b AS DOUBLE PRECISION))) AS "
       "formula_args)"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(find_formula_function(c.name)->sql_compiler(), nullptr) << c.name;
    EXPECT_EQ(testing::sql_form(c.name, c.args), c.expected) << c.name;
  }
}

FormulaRow json_cells() {
  return {
      {"doc", FormulaValue::json(R"({"a":[{"n":1},{"n":2},{"n":null}],"tags":["x","y","z"],"none":[]})")},
      {"textdoc", FormulaValue::text(R"({"tags":["p"," "]})")},
      {"notjson", FormulaValue::text("hello")},
      {"badjson", FormulaValue::json("{oops")},
      {"num", FormulaValue::number(4)},
      {"blank", FormulaValue::null()},
      {"err_lost", FormulaValue::json(R"({"_korvell_error":{"class":"provider_response_lost"}})")},
      {"err_timeout", FormulaValue::json(R"({"_korvell_error":{"class":"timeout"}})")},
      {"err_flat", FormulaValue::json(R"({"_korvell_error":"boom"})")},
      {"err_stopped", FormulaValue::json(R"({"_korvell_error":{"class":"stopped"}})")},
      {"skip_cond", FormulaValue::json(R"({"skipped":"condition_false"})")},
      {"skip_input", FormulaValue::json(R"({"skipped":"missing_input"})")},
      {"not_found", FormulaValue::json(R"({"_korvell_outcome":"not_found","x":1})")},
      {"other_outcome", FormulaValue::json(R"({"_korvell_outcome":"found"})")},
      {"empty_obj", FormulaValue::json("{}")},
      {"empty_arr", FormulaValue::json("[]")},
      {"one_num", FormulaValue::json("[1]")},
      {"text_braces", FormulaValue::text("{}")},
      {"plain", FormulaValue::text("result")},
  };
}

TEST(JsonFunctionsTest, WildcardPaths) {
  const std::vector<EvalCase> cases = {
      {"JSON_COUNT({doc}, \"/a/*/n\")", "Number(2.0)"},
      {"JSON_JOIN({doc}, \"/a/*/n\", \", \")", "Text(\"1, 2\")"},
      {"JSON_COUNT({doc}, \"/tags\")", "Number(3.0)"},
      {"JSON_JOIN({doc}, \"/tags\", BLANK())", "Text(\"xyz\")"},
      {"JSON_COUNT({doc}, \"/none\")", "Number(0.0)"},
      {"JSON_JOIN({doc}, \"/none\", \",\")", "Null"},
      {"JSON_COUNT({doc}, \"/a/01/n\")", "Number(1.0)"},
      {"JSON_COUNT({doc}, \"/a/+1/n\")", "Number(1.0)"},
      {"JSON_COUNT({textdoc}, \"/tags\")", "Number(1.0)"},
      {"JSON_COUNT({blank}, \"/tags\")", "Null"},
      {"JSON_JOIN({blank}, \"/\", \",\")", "Null"},
      {"JSON_COUNT({notjson}, \"/a\")", "Number(0.0)"},
      {"JSON_COUNT({badjson}, \"/\")", "Number(0.0)"},
      {"JSON_COUNT({num}, \"/a\")", "error: JSON_COUNT expects a JSON field, got Number(4.0)"},
      {"JSON_COUNT({doc}, 5)", "error: invalid JSON lookup source or path"},
      {"JSON_COUNT({blank}, BLANK())", "error: invalid JSON lookup source or path"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, json_cells()), c.expected) << c.text;
  for (const char* path : {"/", "/a/", "/a//b", "/a/../b"}) {
    EXPECT_EQ(eval_text(std::string("JSON_COUNT({doc}, \"") + path + "\")", json_cells()),
              "error: invalid JSON lookup source or path")
        << path;
  }
  const std::string long_path = "/" + std::string(256, 'a');
  EXPECT_EQ(eval_text("JSON_JOIN({doc}, \"" + long_path + "\", \",\")", json_cells()),
            "error: invalid JSON lookup source or path");
}

TEST(JsonFunctionsTest, RunStates) {
  const std::vector<EvalCase> cases = {
      {"RUN_STATE({blank})", "Text(\"not_run\")"},
      {"RUN_STATE({plain})", "Text(\"found\")"},
      {"RUN_STATE({err_lost})", "Text(\"lost\")"},
      {"RUN_STATE({err_timeout})", "Text(\"failed\")"},
      {"RUN_STATE({err_flat})", "Text(\"failed\")"},
      {"RUN_STATE({err_stopped})", "Text(\"stopped\")"},
      {"RUN_STATE({skip_cond})", "Text(\"condition_not_met\")"},
      {"RUN_STATE({skip_input})", "Text(\"missing_input\")"},
      {"RUN_STATE({not_found})", "Text(\"not_found\")"},
      {"RUN_STATE({other_outcome})", "Text(\"found\")"},
      {"RUN_STATE({empty_obj})", "Text(\"not_run\")"},
      {"RUN_STATE({empty_arr})", "Text(\"not_run\")"},
      {"RUN_STATE({one_num})", "Text(\"found\")"},
      {"RUN_STATE({text_braces})", "Text(\"found\")"},
      {"RUN_STATE(0)", "Text(\"found\")"},
      {"HAS_RUN({skip_cond})", "Boolean(false)"},
      {"HAS_RUN({blank})", "Boolean(false)"},
      {"HAS_RUN({err_timeout})", "Boolean(true)"},
      {"HAS_RUN({not_found})", "Boolean(true)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, json_cells()), c.expected) << c.text;
}

}  // namespace
}  // namespace korvell::formula

namespace korvell::formula {
namespace {

// Evaluators check their own counts too, for callers that reach them directly.
TEST(FunctionBodiesTest, CountsOutsideTheRowAreRefusedOrBlank) {
  std::vector<FormulaValue> three = {FormulaValue::number(1), FormulaValue::number(2), FormulaValue::number(3)};
  std::vector<FormulaValue> none;
  struct Case {
    std::string name;
    std::vector<FormulaValue>* args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"MOD", &three, "Null"},
      {"POWER", &three, "Null"},
      {"YEAR", &none, "unknown function 'YEAR'"},
      {"DATETRUNC", &three, "unknown function 'DATETRUNC'"},
      {"TODAY", &three, "unknown function 'TODAY'"},
      {"DATEADD", &none, "unknown function 'DATEADD'"},
      {"DATETIME_DIFF", &none, "unknown function 'DATETIME_DIFF'"},
      {"COMPANY_NAME", &three, "unknown function 'COMPANY_NAME'"},
      {"CLEAN_TEXT", &three, "unknown function 'CLEAN_TEXT'"},
  };
  for (const auto& c : cases) {
    auto copy = *c.args;
    auto result = find_formula_function(c.name)->evaluator()(copy);
    EXPECT_EQ(result ? value_debug(*result) : result.error().to_string(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvell::formula
