// FormulaValue: the value of a formula, of a function argument and of a cell
// in memory. It is the record model's CellValue itself, so cells are read by
// formulas without conversion. Also the debug form that error messages use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "model/cell_value.hpp"

namespace korvell::formula {

using FormulaValue = model::CellValue;

// One record's values as formulas read them: field id to value, ordered by id.
using FormulaRow = std::map<std::string, FormulaValue>;

// The largest text a formula may produce.
inline constexpr std::size_t kCellLimitBytes = 100000;

// How a value is written inside error messages: Null, Text("ab"), Json("[1]"),
// Number(1.0), Number(1e16), Boolean(true), Date(86400000).
std::string value_debug(const FormulaValue& value);

// Debug form of a double as it appears inside Number(...): always with a
// fraction digit, exponent form from 1e16 up and below 1e-4.
std::string number_debug(double value);

// Whether the value is a marker an enrichment run left: a Json object with
// "_korvell_error", or a skip marker ({"skipped": "cap_reached" |
// "condition_false" | "missing_input"} and nothing else).
bool is_enrichment_error_cell(const FormulaValue& value);

// The skip marker reasons as formulas read them.
bool is_skip_reason(std::string_view reason);

}  // namespace korvell::formula
