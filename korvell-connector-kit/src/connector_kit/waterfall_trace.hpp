// One row through a waterfall: which step gave the accepted answer, what the
// answer is and in what state each step is, read from the steps' result
// cells. The enrichment runner asks waterfall_step_should_skip before it
// calls a step on a row; the grid and panels show the states.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/outcome_class.hpp"
#include "connector_kit/waterfall_detection.hpp"
#include "formula/value.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

struct WaterfallStepState {
  enum class Kind : std::uint8_t { Outcome, Failed, ConditionNotMet, Running, NotRun };
  Kind kind = Kind::NotRun;
  std::optional<OutcomeClass> outcome;       // Outcome
  std::optional<std::string> error_label;    // Failed
  std::optional<std::string> provider_name;  // ConditionNotMet: the step that answered
  bool operator==(const WaterfallStepState&) const = default;
};

struct WaterfallStepTrace {
  std::string field_id;
  std::string provider_id;
  std::string method_id;
  std::optional<std::string> error_label;
  WaterfallStepState state;
  std::optional<OutcomeClass> outcome;
  bool operator==(const WaterfallStepTrace&) const = default;
};

struct WaterfallRowTrace {
  bool accepted = false;
  std::size_t accepted_index = 0;
  std::vector<WaterfallStepTrace> steps;
  std::optional<std::string> answer;
  bool operator==(const WaterfallRowTrace&) const = default;
};

// "Valid" ... "Rejected".
std::string_view outcome_class_label(OutcomeClass c);

// InvalidValue "waterfall step" when a step column is missing or not an
// enrichment column, or an accepted list is missing.
model::ModelResult<WaterfallRowTrace> trace_waterfall_row(std::span<const model::FieldDef> fields,
                                                          const Waterfall& waterfall, const formula::FormulaRow& row);

bool waterfall_step_should_skip(std::span<const model::FieldDef> fields, const Waterfall& waterfall,
                                std::string_view step_field_id, const formula::FormulaRow& row);
bool earlier_waterfall_step_answered(std::span<const model::FieldDef> fields, const Waterfall& waterfall,
                                     std::string_view field_id, const formula::FormulaRow& row);

// "Valid", "Failed", "Failed · {label}", "Condition not met", "Running", "Not run".
std::string waterfall_step_state_text(const WaterfallStepState& state);

}  // namespace korvell::connector_kit
