// A small JSON Schema checker for tests: the keywords the interface page
// schema uses (type, enum, const, pattern, lengths, bounds, items, unique
// items, properties, required, additionalProperties, oneOf, anyOf, not and
// "#/$defs/" references), enough to see that the schema accepts and refuses
// what agents are told it does. Annotations are ignored.
#pragma once

#include "platform/json/value.hpp"

namespace korvell::contract::testing {

// REQUIRES: `schema` is a standalone schema whose references resolve in its "$defs".
bool schema_accepts(const platform::json::Value& schema, const platform::json::Value& instance);

}  // namespace korvell::contract::testing
