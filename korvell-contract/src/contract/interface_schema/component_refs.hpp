// Walks over JSON Schema values that find and rewrite references to named
// components. A component reference is a "$ref" member whose string value
// begins with "#/components/schemas/"; the rest of the string is the name
// (possibly empty). A standalone schema carries the same references as
// "#/$defs/" plus the name.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::contract {

inline constexpr std::string_view kComponentRefPrefix = "#/components/schemas/";
inline constexpr std::string_view kLocalRefPrefix = "#/$defs/";

// Component names in ascending byte order, each once.
using ComponentNameSet = std::set<std::string>;

// Adds the name of every component reference found anywhere in `value`,
// depth first, also inside objects that themselves carry a "$ref".
void collect_component_refs(const platform::json::Value& value, ComponentNameSet& names);

// Turns every component reference in `value` into the local "#/$defs/" form;
// any other "$ref" (a local or absolute one, a non-string) is left alone.
void rewrite_component_refs(platform::json::Value& value);

}  // namespace korvell::contract
