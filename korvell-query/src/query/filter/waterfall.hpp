// A waterfall as the filter and aggregate compilers read it: the merged
// column, its 2 to 8 step columns in order, the steps' shared capability
// (0 to 5) and per step the outcome codes (0 to 12) that count as found.
// Detection itself belongs to the connector kit; this is its compiler-side
// view.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_def.hpp"

namespace korvell::query {

struct Waterfall {
  std::string merged_field_id;
  std::vector<std::string> step_field_ids;
  std::uint8_t capability = 0;                         // 0 to 5
  std::vector<std::vector<std::uint8_t>> found_codes;  // per step, outcome codes 0 to 12
};

// The table's waterfalls, in the table order of their merged columns.
std::vector<Waterfall> detect_waterfalls(std::span<const model::FieldDef> fields);

// The waterfall whose merged column is this field, or null.
const Waterfall* waterfall_of_merged(std::span<const Waterfall> waterfalls, std::string_view field_id);

// Outcome names by code 0 to 12 ("valid" ... "rejected"); empty for other codes.
std::string_view outcome_name(std::uint8_t code);
// "email", "verdict", "phone", then "value" for capabilities 3 to 5.
std::string_view capability_result_key(std::uint8_t capability);

}  // namespace korvell::query
