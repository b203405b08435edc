#include "formula/expr.hpp"

#include "formula/catalogue.hpp"

namespace korvell::formula {

FormulaExpr FormulaExpr::field_ref(std::string ref) {
  FormulaExpr e;
  e.kind = ExprNodeKind::FieldRef;
  e.name = std::move(ref);
  return e;
}

FormulaExpr FormulaExpr::make_literal(FormulaValue value) {
  FormulaExpr e;
  e.kind = ExprNodeKind::Literal;
  e.literal = std::move(value);
  return e;
}

FormulaExpr FormulaExpr::binary(BinOp op, FormulaExpr left, FormulaExpr right) {
  FormulaExpr e;
  e.kind = ExprNodeKind::Binary;
  e.op = op;
  e.children.reserve(2);
  e.children.push_back(std::move(left));
  e.children.push_back(std::move(right));
  return e;
}

FormulaExpr FormulaExpr::make_if(FormulaExpr cond, FormulaExpr then_branch, FormulaExpr else_branch) {
  FormulaExpr e;
  e.kind = ExprNodeKind::If;
  e.children.reserve(3);
  e.children.push_back(std::move(cond));
  e.children.push_back(std::move(then_branch));
  e.children.push_back(std::move(else_branch));
  return e;
}

FormulaExpr FormulaExpr::call(std::string name, std::vector<FormulaExpr> args) {
  FormulaExpr e;
  e.kind = ExprNodeKind::Call;
  e.function = find_formula_function(name);
  e.name = std::move(name);
  e.children = std::move(args);
  return e;
}

bool FormulaExpr::operator==(const FormulaExpr& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case ExprNodeKind::FieldRef:
      return name == other.name;
    case ExprNodeKind::Literal:
      return literal == other.literal;
    case ExprNodeKind::Binary:
      return op == other.op && children == other.children;
    case ExprNodeKind::If:
      return children == other.children;
    case ExprNodeKind::Call:
      return name == other.name && children == other.children;
  }
  return false;
}

void formula_field_refs_into(const FormulaExpr& expr, std::set<std::string>& out) {
  if (expr.kind == ExprNodeKind::FieldRef) {
    out.insert(expr.name);
    return;
  }
  for (const auto& child : expr.children) formula_field_refs_into(child, out);
}

std::set<std::string> formula_field_refs(const FormulaExpr& expr) {
  std::set<std::string> out;
  formula_field_refs_into(expr, out);
  return out;
}

bool is_boolean_formula(const FormulaExpr& expr) {
  switch (expr.kind) {
    case ExprNodeKind::Literal:
      return expr.literal.is_boolean();
    case ExprNodeKind::FieldRef:
      return false;
    case ExprNodeKind::Binary:
      switch (expr.op) {
        case BinOp::Gt:
        case BinOp::Lt:
        case BinOp::Gte:
        case BinOp::Lte:
        case BinOp::Eq:
        case BinOp::Neq:
          return true;
        default:
          return false;
      }
    case ExprNodeKind::If:
      return is_boolean_formula(expr.children[1]) && is_boolean_formula(expr.children[2]);
    case ExprNodeKind::Call: {
      const auto* row = find_formula_function(expr.name);
      return row != nullptr && row->result_kind == FormulaResultKind::Boolean;
    }
  }
  return false;
}

}  // namespace korvell::formula
