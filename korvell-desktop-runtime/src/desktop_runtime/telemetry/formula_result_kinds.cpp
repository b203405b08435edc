#include "desktop_runtime/telemetry/formula_result_kinds.hpp"

#include "formula/catalogue.hpp"

namespace korvell::desktop_runtime {
namespace {

std::uint8_t kind_bit(formula::FormulaResultKind kind) {
  switch (kind) {
    case formula::FormulaResultKind::Boolean:
      return 1;
    case formula::FormulaResultKind::Number:
      return 2;
    case formula::FormulaResultKind::Text:
      return 4;
    case formula::FormulaResultKind::Date:
      return 8;
    default:
      return 16;
  }
}

}  // namespace

std::uint8_t formula_result_kinds(const formula::FormulaExpr& expr) {
  std::uint8_t bits = 0;
  switch (expr.kind) {
    case formula::ExprNodeKind::FieldRef:
    case formula::ExprNodeKind::Literal:
      return 0;
    case formula::ExprNodeKind::Binary:
      break;
    case formula::ExprNodeKind::If:
      if (const auto* entry = formula::find_formula_function("IF")) bits |= kind_bit(entry->result_kind);
      break;
    case formula::ExprNodeKind::Call:
      if (const auto* entry = formula::find_formula_function(expr.name)) bits |= kind_bit(entry->result_kind);
      break;
  }
  for (const auto& child : expr.children) bits |= formula_result_kinds(child);
  return bits;
}

}  // namespace korvell::desktop_runtime
