// eval_formula_expr: the value of a parsed formula for one row. Pure: it reads
// the tree and the row, keeps no state and may run on any thread. Calls go
// through the catalogue; ISERROR and JSON_LOOKUP are handled here by name.
#pragma once

#include <cstdint>
#include <string>

#include "formula/expr.hpp"
#include "formula/function_api.hpp"
#include "formula/value.hpp"

namespace korvell::formula {

struct FormulaFunctionSpec;

// Deepest node the evaluator visits; a node at depth 33 fails.
inline constexpr std::uint32_t kMaxEvalDepth = 32;
// Two numbers are equal when their difference is smaller than 2^-52.
inline constexpr double kEqualityTolerance = 2.220446049250313e-16;

// How the evaluator reads field values. Lets callers serve values without
// building a map per row.
class FormulaRowView {
 public:
  virtual ~FormulaRowView() = default;
  // The value of a field id, or null when the row lacks it.
  virtual const FormulaValue* find(const std::string& field_id) const = 0;
};

class FormulaRowMapView final : public FormulaRowView {
 public:
  explicit FormulaRowMapView(const FormulaRow& row) : row_(row) {}
  const FormulaValue* find(const std::string& field_id) const override {
    auto it = row_.find(field_id);
    return it == row_.end() ? nullptr : &it->second;
  }

 private:
  const FormulaRow& row_;
};

FormulaEvalResult eval_formula_expr(const FormulaExpr& expr, const FormulaRowView& row, std::uint32_t depth);
FormulaEvalResult eval_formula_expr(const FormulaExpr& expr, const FormulaRow& row, std::uint32_t depth);

// Whether the catalogue row receives enrichment error cells as they are
// (ISBLANK, HAS_RUN, RUN_STATE, JSON_JOIN, JSON_COUNT); every other function,
// and the & operator, reads them as blank.
bool receives_error_cells(const FormulaFunctionSpec* row);

// Structural equality of two JSON texts as == compares Json values: members by
// name in any order, arrays item by item, numbers by their written form. Texts
// that do not parse compare byte for byte.
bool json_texts_equal(const std::string& left, const std::string& right);

}  // namespace korvell::formula
