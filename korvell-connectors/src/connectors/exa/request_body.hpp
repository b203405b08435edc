// Exa's request bodies, built from the inputs for all three methods: nested
// objects, counts with a ceiling and a default, domain lists, a two-letter
// country, a choice of models and search kinds, and a JSON Schema for the
// answer. Every refusal is invalid "<input key>" ("exa operation" for a
// method outside the three).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors::exa {

// Absent, or a whole number within the bounds (both included).
model::ModelResult<std::optional<std::int64_t>> exa_integer_input(const platform::json::Value& inputs,
                                                                  std::string_view key, std::int64_t lowest,
                                                                  std::int64_t highest);
// Absent, or the trimmed non-blank items of an array of texts or of a text
// split at commas and line feeds; at most `most` items of 2,048 bytes each.
model::ModelResult<std::optional<std::vector<std::string>>> exa_text_list_input(const platform::json::Value& inputs,
                                                                                std::string_view key, std::size_t most);
model::ModelResult<std::optional<bool>> exa_moderation_input(const platform::json::Value& inputs);
// Adds "userLocation" (two letters, upper-cased) to the body when given.
model::ModelResult<void> exa_user_location(const platform::json::Value& inputs, platform::json::Object& body);
// "schema", else "outputSchema": an object, or a text holding one.
model::ModelResult<std::optional<platform::json::Value>> exa_output_schema_input(const platform::json::Value& inputs);

model::ModelResult<platform::json::Value> exa_request_body(std::string_view method_id,
                                                           const platform::json::Value& inputs);

}  // namespace korvell::connectors::exa
