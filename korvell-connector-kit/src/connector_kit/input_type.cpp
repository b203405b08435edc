#include "connector_kit/input_type.hpp"

#include <array>

namespace korvell::connector_kit {

namespace {

constexpr std::array<std::string_view, 12> kNames = {
    "string",  "email", "domain", "url",    "integer",  "number",
    "boolean", "enum",  "array",  "object", "template", "output_schema",
};

}  // namespace

std::string_view input_type_name(InputType type) { return kNames[static_cast<std::size_t>(type)]; }

std::optional<InputType> parse_input_type(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<InputType>(i);
  }
  return std::nullopt;
}

}  // namespace korvell::connector_kit
