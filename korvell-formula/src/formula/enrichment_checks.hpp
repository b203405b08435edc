// The check of an enrichment column's configuration against its table: the
// shape of every member, the run condition as a formula, and the rules that
// tie ordinary provider methods, web research and custom HTTP methods
// together. Reads no storage, changes nothing, reports the first fault.
#pragma once

#include <set>
#include <string>

#include "model/enrichment_config.hpp"
#include "model/model_error.hpp"

namespace korvell::formula {

using FieldIdSet = std::set<std::string, std::less<>>;

// The custom HTTP method's outcome lands at this output path.
inline constexpr std::string_view kCustomHttpOutputPath = "/http_status";

model::ModelResult<void> validate_enrichment_config(const model::EnrichmentConfig& config,
                                                    const FieldIdSet& table_field_ids,
                                                    const FieldIdSet& required_input_keys);

}  // namespace korvell::formula
