// Rewriting field identifiers when a table is forked from a version: every
// copied field gets a new identifier, and every place in the copied
// definitions that names a field by its identifier names the new one.
#pragma once

#include <map>
#include <string>

#include "json/value.hpp"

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

}  // namespace korvell::storage
