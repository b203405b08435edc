// Small operations shared by every caller of the filter model: the lenient
// rewrite of agents' filter JSON before the strict reader decodes it, the
// conjunction of two filters, the values a new record takes so that it meets
// the active filter, and the reading of a typed filter date.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/cell_value.hpp"
#include "model/date_time.hpp"
#include "model/field_def.hpp"
#include "model/filter_spec.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::query {

// Rewrites root.items in place: "co"/"con" become "contains", a "text"
// shorthand becomes a text value, and texts standing for numbers or booleans
// become JSON numbers and booleans. Anything it does not understand stays as
// it is for the strict reader to judge. Never fails.
void filter_from_json(platform::json::Value& value);

// The conjunction of two filters; an empty side gives a copy of the other.
model::FilterGroup and_filter_groups(const model::FilterGroup& first, const model::FilterGroup& second);

// The (field id, value) pairs that every record matching the root's own
// conditions must hold, in the order the fields are first named.
std::vector<std::pair<std::string, model::CellValue>> filter_default_values(const model::FilterGroup& root,
                                                                            std::span<const model::FieldDef> fields);

// "YYYY-MM-DD", exactly, naming a real calendar date; else invalid "filter date".
model::ModelResult<model::CivilDate> parse_filter_date(std::string_view text);

}  // namespace korvell::query
