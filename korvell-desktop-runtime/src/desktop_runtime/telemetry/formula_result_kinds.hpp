// The result kinds a formula uses, as a bit set for the "formula_evaluated"
// event: boolean 1, number 2, text 4, date 8, any 16 (the argument-typed and
// output-typed functions count as any).
#pragma once

#include <cstdint>

#include "formula/expr.hpp"

namespace korvell::desktop_runtime {

std::uint8_t formula_result_kinds(const formula::FormulaExpr& expr);

}  // namespace korvell::desktop_runtime
