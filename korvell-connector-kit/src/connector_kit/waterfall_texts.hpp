// The formula texts that hold a waterfall together. A waterfall is 2 to 8
// enrichment columns of one capability (its steps) and one formula column
// (its merged column); nothing else records it, so these texts are a stored
// format that detection rebuilds and compares byte for byte. With {s} a
// step's field reference ("{" field id "}"):
//
//   step expression  IF(<accept>, JSON_LOOKUP({s}, "/_korvell_result/<value key>"), "")
//     accept         JSON_LOOKUP({s}, "/_korvell_outcome") == "<class>"
//                    or OR(<test>, <test>, ...) for several classes, in list order
//   merged formula   FIRST_NONBLANK(<E1>, <E2>, ...)
//   condition of step k >= 2
//                    ISBLANK(<earlier>)                                  no error terms
//                    AND(ISBLANK(<earlier>), NOT(<term>))                one term
//                    AND(ISBLANK(<earlier>), NOT(OR(<term>, <term>)))    several
//     earlier        E1 for k = 2, else FIRST_NONBLANK(E1, ..., E(k-1))
//     term           JSON_LOOKUP({sj}, "/_korvell_error/class") == "<error class>"
//                    for each earlier step j, then each error class, in order
//
// Lists are joined with ", ". A waterfall's own run condition W (the first
// step's) is folded in as W for step 1 and AND(W, <condition>) for the others.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/outcome_class.hpp"
#include "connector_kit/provider_error_class.hpp"
#include "model/field_def.hpp"
#include "model/formula_definition.hpp"

namespace korvell::connector_kit {

// The error classes that a built waterfall guards against: a later step
// must not run where an earlier call may have been billed but its answer
// was lost.
inline constexpr ProviderErrorClass kWaterfallBuildErrorClasses[] = {ProviderErrorClass::ProviderResponseLost};

// The member of "_korvell_result" that holds the answer of a method whose
// capability has no key of its own, or that declares no result.
inline constexpr std::string_view kGenericValueKey = "value";

// The member of "_korvell_result" that holds a step's answer: "email",
// "verdict", "phone", and kGenericValueKey for the other capabilities.
std::string_view capability_value_key(ResultCapability capability);

// REQUIRES: accepts is not empty.
std::string waterfall_step_expression(std::string_view step_field_id, std::span<const OutcomeClass> accepts,
                                      std::string_view value_key);

// One expression per step, for as many steps as both lists have.
std::vector<std::string> waterfall_step_expressions(std::span<const std::string> step_field_ids,
                                                    ResultCapability capability,
                                                    std::span<const std::vector<OutcomeClass>> accepts);

// One optional condition per step id: none for step 1 and for steps beyond
// the number of expressions + 1.
std::vector<std::optional<std::string>> waterfall_step_conditions(std::span<const std::string> step_field_ids,
                                                                  std::span<const std::string> expressions,
                                                                  std::span<const ProviderErrorClass> error_classes);

struct WaterfallTexts {
  std::string merged_formula;
  std::vector<std::optional<std::string>> step_conditions;
};

// The merged formula and the step conditions, built with the build error classes.
WaterfallTexts waterfall_formula_texts(std::span<const std::string> step_field_ids, ResultCapability capability,
                                       std::span<const std::vector<OutcomeClass>> accepts);

// The merged column's definition: the merged formula, language version 1,
// the step ids as its references, no result type, no format.
model::FormulaDefinition merged_formula_definition(std::span<const std::string> step_field_ids,
                                                   ResultCapability capability,
                                                   std::span<const std::vector<OutcomeClass>> accepts);

std::vector<std::optional<std::string>> combine_with_waterfall_condition(
    const std::optional<std::string>& waterfall_condition, std::vector<std::optional<std::string>> step_conditions);

// The run condition stored on the first step's enrichment column, or none.
std::optional<std::string> waterfall_run_condition(std::span<const model::FieldDef> fields,
                                                   std::span<const std::string> step_field_ids);

}  // namespace korvell::connector_kit
