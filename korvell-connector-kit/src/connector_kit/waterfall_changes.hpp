// "Edit waterfall": the steps that stay keep their columns, new steps get
// columns (waterfall_steps.hpp), dropped steps leave the chain, and the label,
// inputs, key choices, accepted classes, credits cap and run condition may
// change. These are the pieces the change command puts together before the
// save plan.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "connector_kit/waterfall_steps.hpp"

namespace korvell::connector_kit {

// A step of a change request kept from the current waterfall, by column id.
struct KeptWaterfallStep {
  std::string field_id;
  bool operator==(const KeptWaterfallStep&) const = default;
};
using WaterfallChangeStep = std::variant<WaterfallStepSpec, KeptWaterfallStep>;

struct StepCredentialChange {
  StepCredentialSource source = StepCredentialSource::Unspecified;
  std::optional<std::string> credential_id;
  bool operator==(const StepCredentialChange&) const = default;
};
using StepCredentialChanges = std::map<std::string, StepCredentialChange>;  // by step column id

// The step specs of the credential changes, in column id order, each checked:
// "waterfall step" for a column that is no kept enrichment step of the
// request, "waterfall key" for a managed change with an id or a provider
// without the managed credential.
model::ModelResult<std::vector<WaterfallStepSpec>> kept_step_specs(
    const StepCredentialChanges& changes, std::span<const model::FieldDef> fields,
    std::span<const WaterfallChangeStep> steps, const std::optional<std::vector<std::string>>& managed_providers);

// Finds kept steps among the current ones in their current relative order:
// each search starts after the last match; a miss leaves it at the end.
class KeptStepFinder {
 public:
  explicit KeptStepFinder(const Waterfall& current) : current_(current) {}
  // The step's accepted classes and its index in the current chain.
  std::optional<std::pair<const std::vector<OutcomeClass>*, std::size_t>> find(std::string_view field_id);

 private:
  const Waterfall& current_;
  std::size_t next_ = 0;
};

std::vector<std::string> removed_step_ids(std::span<const std::string> current_ids,
                                          const std::set<std::string>& new_ids);
std::optional<std::string> field_run_condition_text(std::span<const model::FieldDef> fields, std::string_view field_id);
const model::FieldDef* find_waterfall_field(std::span<const PlacedField> kept, std::span<const model::FieldDef> added,
                                            std::string_view field_id);
std::optional<std::pair<std::string, std::string>> enrichment_method_pair(const model::FieldType& kind);

struct WaterfallChangeContext {
  std::string merged_field_id;
  std::set<std::string> kept_step_ids;
  std::set<std::string> removed_step_ids;
  std::optional<std::string> new_label;
  std::optional<std::uint32_t> credit_cap;
  StepCredentialChanges credential_changes;
  std::optional<WaterfallInputs> new_inputs;
  ResultCapability capability = ResultCapability::EmailFinder;
  std::set<std::string> known_field_ids;
};

// The waterfall's columns (merged, kept, removed) in table order with their
// positions, kept steps rewritten; "waterfall step" for a kept step that is no
// enrichment column.
model::ModelResult<std::vector<PlacedField>> rewrite_kept_waterfall_columns(std::span<const model::FieldDef> fields,
                                                                            const WaterfallChangeContext& context);

std::vector<PlacedField> place_edited_fields(std::vector<PlacedField> kept, std::vector<model::FieldDef> added,
                                             std::int64_t first_position);

}  // namespace korvell::connector_kit
