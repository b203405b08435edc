// The stored definition of a formula field: the expression in the formula
// language, the language version it was written for, the fields it reads, and
// optionally the result type and the display format of its result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/field_options.hpp"

namespace korvell::model {

enum class FormulaResultType : std::uint8_t { Number, Boolean, Text, Date };

// How the result is shown: a number format or date options.
using FormulaFormat = std::variant<NumberFormat, DateOptions>;

inline constexpr std::uint32_t kDefaultFormulaLanguageVersion = 1;

struct FormulaDefinition {
  std::string expression;
  std::uint32_t language_version = kDefaultFormulaLanguageVersion;
  std::vector<std::string> referenced_field_ids;
  std::optional<FormulaResultType> result_type;
  std::optional<FormulaFormat> format;
  bool operator==(const FormulaDefinition&) const = default;
};

// "number", "boolean", "text", "date"; from_name matches exactly.
std::string_view formula_result_type_name(FormulaResultType t);
std::optional<FormulaResultType> formula_result_type_from_name(std::string_view name);

}  // namespace korvell::model
