// Settling an enrichment configuration's inputs against a table by meaning:
// a plain-text binding that names a profiled field (its id exactly, or its
// label trimmed and ignoring ASCII case) stays; one that only means a field is
// rebound to that field's id; inputs the method needs that nobody bound are
// bound to the one column whose meaning fits. Works on the table profile (its
// first 60 fields), stores nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/enrichment_config.hpp"
#include "model/field_semantics/matcher.hpp"
#include "storage/tables/fields/table_profile.hpp"

namespace korvell::storage {

struct MappedInput {
  std::string input;
  std::string field_id;
  std::string label;
  std::string reason;
  bool operator==(const MappedInput&) const = default;
};

// UnresolvedName (the text as written and up to three candidate labels) when
// a bound text is equally close to several columns.
Result<std::pair<model::EnrichmentConfig, std::vector<MappedInput>>> auto_map_inputs(
    model::EnrichmentConfig config, const std::vector<FieldProfile>& fields);
// The unique match for an input name ("_" read as a space), or none.
std::optional<model::FieldMatch> match_input_to_field(const std::vector<model::FieldCandidate>& candidates,
                                                      std::string_view input);

}  // namespace korvell::storage
