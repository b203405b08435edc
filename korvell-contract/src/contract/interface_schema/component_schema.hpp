// The JSON Schema of the interface page API form: 32 named components that
// refer to each other through "#/components/schemas/<name>", and standalone
// schemas of single components for the input schemas of the interface tools.
// Nothing is cached: every call builds the map afresh, so a caller may change
// what it gets back freely. Safe to call from any thread.
#pragma once

#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::contract {

// A new map from component name to schema on every call.
platform::json::Object build_component_schemas();

// The named component (exact, case-sensitive name) with its references
// rewritten to "#/$defs/<name>" and a last member "$defs" holding every
// component reachable from it, in the order they were discovered by name.
// An unknown name, or a reference to a missing component, gives {"not": {}}.
platform::json::Value component_schema(std::string_view name);

}  // namespace korvell::contract
