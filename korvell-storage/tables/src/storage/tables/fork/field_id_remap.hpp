// Rewriting field identifiers when a table is forked from a version: every
// copied field gets a new identifier, and every place in the copied
// definitions that names a field by its identifier names the new one.
#pragma once

#include <map>
#include <string>

#include "model/field_def.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage {

// Old field identifier -> new one, ascending by the old identifier compared
// byte by byte (a prefix sorts first). The order is the order in which
// template references are rewritten.
using FieldIdMap = std::map<std::string, std::string>;

// Rewrites field identifiers anywhere in `value` without knowing its schema:
// a string equal to an old identifier becomes the new one; otherwise the
// template references "{old}", "{old/" and "{old!" inside it are rewritten,
// map entry by map entry, each working on the result of the ones before;
// object member names equal to an old identifier are renamed, and when two
// members end up with one name the first keeps its place and takes the later
// value. Never fails.
void remap_field_ids_in_value(platform::json::Value& value, const FieldIdMap& map);

// A field's copy for the forked table: the mapped identifier (a fresh
// "field_" identifier when the map has none), the same key and label, and the
// type with its field references rewritten through the type's stored JSON
// form. A type that cannot be encoded or decoded is the invalid value
// "field type"; EntropyUnavailable when no fresh identifier can be made.
model::ModelResult<model::FieldDef> remap_field_definition(const model::FieldDef& field, const FieldIdMap& map);

// "field_" and 32 lower-case hex digits from the secure random source.
model::ModelResult<std::string> new_field_id();

}  // namespace korvell::storage
