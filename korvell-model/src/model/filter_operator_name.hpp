// Reading a filter operator from its stored name, for the filter condition
// reader (both the string form and the one-member object form).
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "json/read.hpp"
#include "model/filter_spec.hpp"

namespace korvell::model {

// The operator whose name is exactly `name` (case-sensitive, whole text);
// otherwise the JSON reader's "unknown variant `x`, expected one of
// `is_empty`, …" refusal listing the 29 names in order, positioned at `at`.
std::expected<FilterOperator, platform::json::Error> match_filter_operator_name(
    std::string_view name, platform::json::Position at = {});

}  // namespace korvell::model
