// The stored JSON form of a view sort (SortSpec):
//
//   SortSpec  {"keys": [SortKey...]}
//   SortKey   {"field_id": "...", "direction": "asc"|"desc", "json_path": "..."}
//             json_path written only when present
//
// Written by the interface sort writer (interface/filter_writer.hpp).
//
// Read with members in any order, the positional (array) form, "fieldId" and
// "jsonPath" as aliases, a null json_path as none, the direction also as
// {"desc": null}. The empty sort is {"keys":[]}.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/sort_spec.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

inline constexpr std::string_view kEmptySortJson = R"({"keys":[]})";

std::expected<model::SortSpec, platform::json::Error> sort_spec_from_json(std::string_view text);
std::expected<model::SortSpec, platform::json::Error> sort_spec_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
// One key; the interface document and the agent tools' sort arguments read
// their keys with it.
std::expected<model::SortKey, platform::json::Error> sort_key_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});

std::string sort_spec_to_json(const model::SortSpec& sort);
platform::json::Value sort_spec_to_value(const model::SortSpec& sort);
platform::json::Value sort_key_to_value(const model::SortKey& key);

}  // namespace korvell::storage::json_forms
