// Run conditions of enrichment columns: whether a record meets the formula
// that must be true before the column's provider is called for it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "formula/value.hpp"
#include "model/field_def.hpp"

namespace korvell::formula {

enum class ConditionOutcome : std::uint8_t {
  Met,      // true
  NotMet,   // false, blank or NaN
  Invalid,  // did not parse, named a field the table lacks, failed, or gave another value
};

ConditionOutcome evaluate_run_condition(std::string_view condition, std::span<const model::FieldDef> fields,
                                        const FormulaRow& record);

}  // namespace korvell::formula
