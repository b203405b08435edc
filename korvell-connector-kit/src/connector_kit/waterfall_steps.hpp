// Turning the steps of a waterfall request into table fields: one
// enrichment column per step with its inputs bound from the waterfall's
// shared inputs, its key choice checked and its accepted classes settled;
// reading the shared inputs back from existing steps; listing the catalogue
// methods that could join a waterfall. Pure; the storage commands that add and
// change waterfalls write what comes back. While no built-in catalogue is
// installed the operations that need the waterfall tables fail with
// InvalidValue "provider pack".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connector_kit/waterfall_capabilities.hpp"
#include "connector_kit/waterfall_detection.hpp"
#include "model/enrichment_config.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

enum class StepCredentialSource : std::uint8_t { Managed, Byok, Unspecified };

struct WaterfallStepSpec {
  std::string provider_id;
  std::string method_id;
  std::optional<std::string> credential_id;  // byok only
  std::optional<std::vector<OutcomeClass>> accepts;
  StepCredentialSource credential_source = StepCredentialSource::Unspecified;
  bool operator==(const WaterfallStepSpec&) const = default;
};

// Waterfall input key -> the id of the field that feeds it.
using WaterfallInputs = std::map<std::string, std::string>;
using PlacedField = std::pair<model::FieldDef, std::int64_t>;

inline constexpr std::size_t kMaxWaterfallLabelBytes = 80;
inline constexpr std::uint32_t kStepScopeRows = 10;
inline constexpr std::uint32_t kStepScopeCap = 100000;

// InvalidValue "waterfall key": a managed step whose provider does not offer
// the managed credential.
model::ModelResult<void> check_waterfall_step_key(const WaterfallStepSpec& step,
                                                  const std::optional<std::vector<std::string>>& managed_providers);

// The accepted classes in candidate order: the default or strict list, or
// the requested ones; "waterfall accept", "waterfall strict".
model::ModelResult<std::vector<OutcomeClass>> waterfall_step_accepted_classes(
    const WaterfallCapabilityEntry& entry, bool strict, const std::optional<std::vector<OutcomeClass>>& requested);

model::ModelResult<model::InputMap> bind_waterfall_step_inputs(const WaterfallStepSpec& step,
                                                               ResultCapability capability,
                                                               const WaterfallInputs& inputs,
                                                               const std::set<std::string>& known_field_ids);

model::ModelResult<model::FieldDef> build_waterfall_step_column(
    const WaterfallStepSpec& step, ResultCapability capability, std::string_view waterfall_label,
    const WaterfallInputs& inputs, const std::set<std::string>& known_field_ids, std::vector<std::string>& taken_keys,
    std::uint64_t next_number);

// "field", "field key", "field label" (over 80 bytes, or the label check).
model::ModelResult<model::FieldDef> new_table_field(std::string id, std::string key, std::string label,
                                                    model::FieldType kind);
std::set<std::string> table_field_id_set(std::span<const model::FieldDef> fields);
std::vector<PlacedField> place_new_fields(std::vector<model::FieldDef> fields, std::int64_t first_position);
model::ModelResult<const WaterfallCapabilityEntry*> waterfall_capability_entry(ResultCapability capability);

// "{label} · {provider name}" with the label trimmed.
std::string waterfall_step_label(std::string_view waterfall_label, std::string_view provider_id);

std::optional<std::uint32_t> smallest_step_credit_cap(std::span<const model::FieldDef> fields,
                                                      std::span<const std::string> step_ids);
model::ModelResult<WaterfallInputs> collect_waterfall_inputs(std::span<const model::FieldDef> fields,
                                                             const Waterfall& waterfall);
model::ModelResult<std::vector<std::pair<std::string, std::string>>> catalog_methods_with_capability(
    ResultCapability capability);
model::ModelResult<std::vector<std::pair<std::string, std::string>>> waterfall_step_candidates(
    std::span<const model::FieldDef> fields, const Waterfall& waterfall);

}  // namespace korvell::connector_kit
