// Evaluates a formula over a row and prints the outcome as the function tests
// compare it: the value's debug form, "error: <text>" or "parse: <text>".
#pragma once

#include <string>

#include "formula/catalogue.hpp"
#include "formula/evaluator.hpp"
#include "formula/parser.hpp"

namespace korvell::formula::testing {

inline std::string eval_text(const std::string& text, const FormulaRow& row = {}) {
  auto expr = parse_formula(text);
  if (!expr) return "parse: " + expr.error().to_string();
  auto value = eval_formula_expr(*expr, row, 0);
  if (!value) return "error: " + value.error().to_string();
  return value_debug(*value);
}

struct EvalCase {
  std::string text;
  std::string expected;
};

}  // namespace korvell::formula::testing
