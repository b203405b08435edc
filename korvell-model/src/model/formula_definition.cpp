#include "model/formula_definition.hpp"

#include "model/enum_names.hpp"

namespace korvell::model {

namespace {
constexpr std::array<std::string_view, 4> kResultTypeNames = {"number", "boolean", "text", "date"};
}  // namespace

std::string_view formula_result_type_name(FormulaResultType t) { return enum_name(kResultTypeNames, t); }
std::optional<FormulaResultType> formula_result_type_from_name(std::string_view name) {
  return enum_from_name<FormulaResultType>(kResultTypeNames, name);
}

}  // namespace korvell::model
