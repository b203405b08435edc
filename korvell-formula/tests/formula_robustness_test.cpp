// Arbitrary text through every stage that reads formulas: nothing may crash,
// positions stay inside the text and colouring spans stay ordered.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formula/evaluator.hpp"
#include "formula/field_names.hpp"
#include "formula/formula_checks.hpp"
#include "formula/formula_sql.hpp"
#include "formula/highlight.hpp"
#include "formula/parser.hpp"
#include "formula/stacked_steps.hpp"

namespace korvell::formula {
namespace {

TEST(FormulaRobustnessTest, RandomTextsNeverBreakAnyStage) {
  const std::vector<std::string> pieces = {"{a}",    "{b}",  "{",       "}",           "(",
                                           ")",      ",",    "\"",      "\\",          "x",
                                           "IF",     "LEN",  "CONCAT",  "JSON_LOOKUP", "FIRST_NONBLANK",
                                           "1",      ".",    "e",       "+",           "-",
                                           "*",      "/",    "&",       "==",          "!=",
                                           "<",      ">=",   "?",       "??",          "=",
                                           "!",      " ",    "\n",      "é",           "\xff",
                                           "\"/p\"", "true", "ISERROR", "1e999",       "0"};
  const FormulaRow row = {{"a", FormulaValue::number(2)}, {"b", FormulaValue::text("t")}};
  const std::vector<model::FieldDef> fields = {{"a", "a", "A", model::FieldType::Number{}},
                                               {"b", "b", "B", model::FieldType::Text{}}};
  FormulaSqlContext sql;
  sql.resolve_field = [](std::string_view id, std::optional<std::string_view>, bool) -> model::ModelResult<TypedSql> {
    return TypedSql{"f_" + std::string(id)};
  };
  sql.bind_literal = [](const FormulaValue&) -> model::ModelResult<std::string> { return std::string("?"); };
  sql.is_numeric_field = [](std::string_view id) { return id == "a"; };

  std::mt19937 rng(20261217);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int i = length(rng); i > 0; --i) text += pieces[pick(rng)];

    auto expr = parse_formula(text);
    if (expr) {
      (void)eval_formula_expr(*expr, row, 0);
      (void)compile_formula_sql(*expr, sql, 0, false);
      (void)infer_expr_kind(*expr, fields, 0, InferMode::Query);
      (void)infer_expr_kind(*expr, fields, 0, InferMode::Grid);
    } else {
      EXPECT_LE(expr.error().position, text.size()) << text;
      EXPECT_FALSE(expr.error().to_string().empty());
    }
    std::uint64_t last_end = 0;
    for (const auto& span : highlight_tokens(text)) {
      EXPECT_LE(last_end, span.start) << text;
      EXPECT_LT(span.start, span.end) << text;
      EXPECT_LE(span.end, text.size()) << text;
      last_end = span.end;
    }
    (void)rewrite_if_empty_chains(text);
    (void)resolve_formula_field_names(text, {}, fields);
    (void)first_nonblank_steps(text);
  }
}

}  // namespace
}  // namespace korvell::formula
