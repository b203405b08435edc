// Stored JSON form of filters and sorts inside interface documents:
//
//   FilterSpec   {"root": FilterGroup}
//   FilterGroup  {"combinator": "and"|"or", "items": [FilterCondition...],
//                 "groups": [FilterGroup...]}          "groups" left out when empty
//   FilterCondition {"field_id", "operator", "value": FilterValue,
//                    "json_path": text|null}
//   FilterValue  {"kind": ..., then by kind: text/date/relative_date "value": text;
//                 number "value": number; boolean "value": bool;
//                 text_list/number_list "values": [...];
//                 number_range "start","end": numbers; date_range "start","end": texts;
//                 none: nothing more}
//   SortSpec     {"keys": [{"field_id", "direction": "asc"|"desc", "json_path"}]}
//                 a key's "json_path" left out when absent
//
// Numbers are written in their shortest form with a whole value as 5.0; NaN
// and infinities become null. These writers check nothing and cannot fail.
#pragma once

#include <optional>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "platform/json/value.hpp"

namespace korvell::contract {

platform::json::Value write_filter_spec(const model::FilterSpec& filter);
platform::json::Value write_filter_group(const model::FilterGroup& group);
platform::json::Value write_filter_value(const model::FilterValue& value);
// "filter": the filter object, or null when there is none.
platform::json::Value write_optional_filter(const std::optional<model::FilterSpec>& filter);
platform::json::Value write_sort(const model::SortSpec& sort);
platform::json::Value write_sort_key(const model::SortKey& key);
// Adds the member "sort" to a table source object under construction.
void write_sort_spec(platform::json::Object& source, const std::optional<model::SortSpec>& sort);

}  // namespace korvell::contract
