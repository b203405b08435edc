// The last step of adding or changing a waterfall: the merged column gets
// its formula, every step its run condition (later steps only where earlier
// ones gave no answer, all only where the waterfall's own condition holds),
// and the waterfall's condition is checked not to read the waterfall's own
// columns. Nothing is written; the storage command writes the plan's fields
// and commits them with its message.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "connector_kit/waterfall_steps.hpp"

namespace korvell::connector_kit {

inline constexpr std::string_view kRunConditionReadsWaterfall =
    "a waterfall's run condition cannot read the waterfall's own columns";

struct WaterfallSaveTable {
  std::string id;
  std::string name;
  std::span<const model::FieldDef> fields;
};

struct WaterfallSaveRequest {
  std::vector<PlacedField> placed;
  std::string merged_field_id;
  std::vector<std::string> step_field_ids;
  std::vector<std::vector<OutcomeClass>> step_accepts;
  std::set<std::string> other_ids;  // steps leaving the chain
  std::optional<std::string> run_condition;
  ResultCapability capability = ResultCapability::EmailFinder;
  std::string message;
  std::uint8_t operation = 0;  // the writer's: 4 when adding, 0 when changing
};

struct WaterfallSavePlan {
  std::vector<PlacedField> fields;
  std::string merged_field_id;
  std::vector<std::string> step_field_ids;
  std::vector<std::vector<OutcomeClass>> step_accepts;
  bool valid_only = false;
  ResultCapability capability = ResultCapability::EmailFinder;
  std::string message;
  std::uint64_t new_column_count = 0;
  std::uint8_t operation = 0;
};

// "provider pack", "waterfall capability", InvalidFormulaExpression,
// InvalidArgument "run_condition", "waterfall step", "enrichment run condition".
model::ModelResult<WaterfallSavePlan> plan_waterfall_save(const WaterfallSaveTable& table,
                                                          WaterfallSaveRequest request);

}  // namespace korvell::connector_kit
