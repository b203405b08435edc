// Waterfalls are not stored as objects: a table has one wherever a formula
// column's stored texts are exactly what the waterfall builder writes over 2
// to 8 enrichment columns of one finder or validation capability. Readers
// detect them afresh from the fields each time; a hand-edited text makes the
// columns ordinary again.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/outcome_class.hpp"
#include "connector_kit/waterfall_capabilities.hpp"
#include "model/field_def.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMinWaterfallSteps = 2;
inline constexpr std::size_t kMaxWaterfallSteps = 8;

struct Waterfall {
  std::string merged_field_id;
  std::vector<std::string> step_field_ids;              // in trial order
  std::vector<std::vector<OutcomeClass>> step_accepts;  // per step, in candidate order
  bool valid_only = false;                              // an e-mail finder whose every step accepts exactly [valid]
  ResultCapability capability = ResultCapability::EmailFinder;
  bool operator==(const Waterfall&) const = default;
};

// The outcome classes a step of this capability may accept, in the order
// they are written.
std::span<const OutcomeClass> waterfall_candidate_classes(ResultCapability capability);

// The capability of the declared result of an enrichment column's method,
// from the provider's hooks; none for a missing or non-enrichment field, a
// provider without hooks or a method without a declared result.
std::optional<ResultCapability> step_capability(std::span<const model::FieldDef> fields, std::string_view field_id);

// The table's waterfalls, in the table order of their merged columns.
std::vector<Waterfall> detect_waterfalls(std::span<const model::FieldDef> fields);

// "{provider} · {method}": the catalogue's display name and method label,
// or the ids where the catalogue has none.
std::string provider_method_title(std::string_view provider_id, std::string_view method_id);

// A table column offered to a waterfall input: (field id, name).
struct NamedColumn {
  std::string field_id;
  std::string name;
};

// Fills the empty bindings (one slot per input; inputs beyond the slots are
// skipped) from the columns of the same semantic kind: the only such column
// not yet bound, else the one whose normalised name equals the input's label.
void suggest_input_bindings(std::span<const WaterfallInputSpec> inputs, std::span<const NamedColumn> columns,
                            std::vector<std::optional<std::string>>& bindings);

}  // namespace korvell::connector_kit
