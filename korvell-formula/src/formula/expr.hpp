// FormulaExpr: the syntax tree of a formula, as the evaluator, the type checks
// and the SQL translation read it. Nodes own their children; copying a tree
// copies all of it. There is no node for parentheses, unary minus (0 - x) or
// "??" (a FIRST_NONBLANK call).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formula/token.hpp"
#include "formula/value.hpp"

namespace korvell::formula {

struct FormulaFunctionSpec;

enum class ExprNodeKind : std::uint8_t { FieldRef, Literal, Binary, If, Call };

struct FormulaExpr {
  ExprNodeKind kind = ExprNodeKind::Literal;
  BinOp op = BinOp::Add;                          // Binary
  std::string name;                               // FieldRef: reference text; Call: catalogue name
  FormulaValue literal;                           // Literal
  std::vector<FormulaExpr> children;              // Binary: left, right; If: cond, then, else; Call: args
  const FormulaFunctionSpec* function = nullptr;  // Call: the catalogue row, when the name has one

  static FormulaExpr field_ref(std::string ref);
  static FormulaExpr make_literal(FormulaValue value);
  static FormulaExpr binary(BinOp op, FormulaExpr left, FormulaExpr right);
  static FormulaExpr make_if(FormulaExpr cond, FormulaExpr then_branch, FormulaExpr else_branch);
  // Looks the name up in the catalogue for `function`; the name is kept as given.
  static FormulaExpr call(std::string name, std::vector<FormulaExpr> args);

  bool is_text_literal() const { return kind == ExprNodeKind::Literal && literal.is_text(); }
  bool is_empty_text_literal() const { return is_text_literal() && literal.as_text().empty(); }

  bool operator==(const FormulaExpr& other) const;
};

// The field reference texts of a tree.
std::set<std::string> formula_field_refs(const FormulaExpr& expr);
void formula_field_refs_into(const FormulaExpr& expr, std::set<std::string>& out);

// Whether an expression is evidently true-or-false by its shape.
bool is_boolean_formula(const FormulaExpr& expr);

}  // namespace korvell::formula
