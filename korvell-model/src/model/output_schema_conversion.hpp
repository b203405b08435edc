// Bringing output schemas written elsewhere (a provider request's "schema"
// input, the literal bound to an enrichment column's schema input) into the
// output schema subset. A general JSON Schema is accepted: "$defs" and
// "definitions" references are expanded, annotations and constraints the
// subset lacks are dropped, type lists with "null" become optional values and
// properties not listed as required become optional. The subset check has the
// last word. Every failure is InvalidArgument with the argument "schema".
#pragma once

#include <optional>
#include <string_view>

#include "model/input_binding.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

// None when the inputs carry no schema.
ModelResult<std::optional<platform::json::Value>> output_schema_from_json_schema(const platform::json::Value& inputs);

// Only an input bound to a literal value counts; none otherwise.
ModelResult<std::optional<platform::json::Value>> output_schema_from_inputs(const InputMap& inputs,
                                                                            std::string_view schema_input = "schema");

}  // namespace korvell::model
