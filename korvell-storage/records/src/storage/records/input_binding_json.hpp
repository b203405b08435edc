// The stored JSON form of an enrichment input map (input name -> binding), as
// kept in an enrichment configuration's "input_map" and in its run
// condition's "frozen_input_map":
//
//   {"<input>": <binding>, ...}          names written in ascending byte order
//   binding:  "<field id>"                                     Field
//           | {"field_id": "...", "json_path": "/..."}         JsonPath
//           | {"value": <any JSON, numbers as written>}        Value
//           | {"template": "..."}                              Template
//
// A binding has no tag: the shapes are tried in that order and the first that
// fits wins; an object must hold exactly the members of its shape. When none
// fits: "data did not match any variant of untagged enum InputBinding". A
// name given twice in a map keeps the later binding.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "model/input_binding.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

std::expected<model::InputBinding, platform::json::Error> input_binding_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
platform::json::Value input_binding_to_value(const model::InputBinding& binding);

std::expected<model::InputMap, platform::json::Error> deserialize_input_map(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
platform::json::Value input_map_to_value(const model::InputMap& map);
std::string serialize_input_map(const model::InputMap& map);

// Member names that arrive as raw bytes: 0 for "field_id", 1 for "json_path";
// anything else "unknown field `x`, expected `field_id` or `json_path`", the
// bytes shown with ill-formed UTF-8 replaced by U+FFFD.
std::expected<std::size_t, platform::json::Error> match_json_source_member_name(std::string_view bytes);
// Success only for "field_id"; else "unknown field `x`, expected `field_id`".
std::expected<void, platform::json::Error> match_column_source_member_name(std::string_view bytes);

}  // namespace korvell::storage::json_forms
