// The stored JSON form of a view filter (FilterSpec), as kept in the view's
// filter column, in interface blocks and in sync payloads:
//
//   FilterSpec       {"root": FilterGroup}
//   FilterGroup      {"combinator": "and"|"or", "items": [FilterCondition...],
//                     "groups": [FilterGroup...]}         groups written only when not empty
//   FilterCondition  {"field_id": "...", "operator": "<name>", "value": FilterValue,
//                     "json_path": "..."|null}            json_path always written
//   FilterValue      {"kind": "<kind>", <members of the kind>}
//                    text/date/relative_date {"value": "..."}; number {"value": 1.0};
//                    boolean {"value": true}; text_list {"values": ["..."]};
//                    number_list {"values": [1.0]}; number_range and date_range
//                    {"start": ..., "end": ...}; none {}
//
// Written compact, members in the order above, numbers in their shortest
// round-trip form with ".0" kept on whole numbers (NaN and infinities as
// null); the writers check nothing and cannot fail. Read with members in any
// order, the positional (array) form of every record, "fieldId" and
// "jsonPath" as aliases, names also as {"name": null}; the empty filter is
// {"root":{"combinator":"and","items":[]}}.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "model/filter_spec.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::contract {

inline constexpr std::string_view kEmptyFilterJson = R"({"root":{"combinator":"and","items":[]}})";

// A whole text: only white space may follow the value.
std::expected<model::FilterSpec, platform::json::Error> filter_spec_from_json(std::string_view text);
// A filter that is one member of a larger document.
std::expected<model::FilterSpec, platform::json::Error> filter_spec_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
std::expected<model::FilterValue, platform::json::Error> filter_value_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});

std::string filter_spec_to_json(const model::FilterSpec& filter);
platform::json::Value write_filter_spec(const model::FilterSpec& filter);
platform::json::Value write_filter_group(const model::FilterGroup& group);
platform::json::Value write_filter_value(const model::FilterValue& value);
// "filter": the filter object, or null when there is none.
platform::json::Value write_optional_filter(const std::optional<model::FilterSpec>& filter);

// Operator names and the kind names of filter values. Exact, case-sensitive;
// an unknown name fails with the JSON reader's "unknown variant" text listing
// every accepted name in order.
std::expected<model::FilterOperator, platform::json::Error> match_filter_operator_name(std::string_view name);
std::expected<model::FilterValue::Kind, platform::json::Error> match_filter_value_kind_name(std::string_view name);

}  // namespace korvell::contract
