// The declared type of a method input or a listed property. Its byte is the
// catalogue's `value_kind` of an input; the names are how declarations and
// agents write it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvell::connector_kit {

enum class InputType : std::uint8_t {
  String,
  Email,
  Domain,
  Url,
  Integer,
  Number,
  Boolean,
  Enum,
  Array,
  Object,
  Template,
  OutputSchema,
};

// "string" ... "output_schema".
std::string_view input_type_name(InputType type);
std::optional<InputType> parse_input_type(std::string_view name);

}  // namespace korvell::connector_kit
