// Evaluates a formula over a row and prints the outcome as the function tests
// compare it: the value's debug form, "error: <text>" or "parse: <text>"; and
// writes the SQL form of a call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The SQL form the catalogue row `name` writes for argument SQL texts whose
// kinds are unknown; none when the row writes none for them.
// REQUIRES: the row has a SQL compiler.
inline std::optional<std::string> sql_form(std::string_view name, const std::vector<std::string>& args) {
  std::vector<TypedSql> typed;
  for (const auto& arg : args) typed.push_back(TypedSql{arg, SqlValueKind::Mixed});
  return find_formula_function(name)->sql_compiler()(typed);
}

struct EvalCase {
  std::string text;
  std::string expected;
};

}  // namespace korvell::formula::testing
