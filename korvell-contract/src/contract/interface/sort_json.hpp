// The stored JSON form of a view sort (SortSpec):
//
//   SortSpec  {"keys": [SortKey...]}
//   SortKey   {"field_id": "...", "direction": "asc"|"desc", "json_path": "..."}
//             json_path written only when present
//
// Written compact, members in the order above.
//
// Read with members in any order, the positional (array) form, "fieldId" and
// "jsonPath" as aliases, a null json_path as none, the direction also as
// {"desc": null}. The empty sort is {"keys":[]}.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "model/sort_spec.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::contract {

inline constexpr std::string_view kEmptySortJson = R"({"keys":[]})";

std::expected<model::SortSpec, platform::json::Error> sort_spec_from_json(std::string_view text);
std::expected<model::SortSpec, platform::json::Error> sort_spec_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
// One key; the interface document and the agent tools' sort arguments read
// their keys with it.
std::expected<model::SortKey, platform::json::Error> sort_key_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});

std::string sort_spec_to_json(const model::SortSpec& sort);
platform::json::Value write_sort(const model::SortSpec& sort);
platform::json::Value write_sort_key(const model::SortKey& key);
// Adds the member "sort" (the sort object, or null) to a table source object
// under construction.
void write_sort_spec(platform::json::Object& source, const std::optional<model::SortSpec>& sort);

}  // namespace korvell::contract
