// Name matchers of the filter JSON form: operator names and the kind names of
// filter values. Exact, case-sensitive; an unknown name fails with the JSON
// reader's "unknown variant" text listing every accepted name in order.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "model/filter_spec.hpp"
#include "platform/json/read.hpp"

namespace korvell::storage::json_forms {

std::expected<model::FilterOperator, platform::json::Error> match_filter_operator_name(std::string_view name);
std::expected<model::FilterValue::Kind, platform::json::Error> match_filter_value_kind_name(std::string_view name);

}  // namespace korvell::storage::json_forms
