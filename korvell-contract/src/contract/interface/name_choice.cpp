#include "contract/interface/name_choice.hpp"

#include <algorithm>

namespace korvell::contract {

namespace json = platform::json;

namespace {

std::expected<std::size_t, json::Error> match_name(std::string_view name, std::span<const std::string_view> names,
                                                   json::Position at) {
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::unexpected(json::unknown_variant(name, names, at));
  return static_cast<std::size_t>(it - names.begin());
}

}  // namespace

std::expected<std::size_t, json::Error> read_name_choice(const json::Value& value,
                                                         std::span<const std::string_view> names,
                                                         const json::ReadContext& context) {
  if (const auto* name = value.if_string()) return match_name(*name, names, context.place(value.position()));
  const bool held = context.source == json::Source::Document;
  const json::Object* object = value.if_object();
  if (object == nullptr) {
    if (held) return std::unexpected(json::invalid_type(json::describe_unexpected(value), "string or map", {}));
    return std::unexpected(json::Error{"expected value", context.place_of(value)});
  }
  if (held && object->size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key", {}));
  if (object->empty()) return std::unexpected(json::Error{"expected value", context.place(value.position())});

  const auto& [name, payload] = object->members().front();
  const auto& positions = object->name_positions();
  auto index = match_name(name, names, context.place(positions.empty() ? value.position() : positions.front()));
  if (!index) return index;
  const bool unit = payload.is_null() || (held && payload.is_object() && payload.as_object().empty());
  if (!unit)
    return std::unexpected(json::invalid_type(json::describe_unexpected(payload), "unit", context.place_of(payload)));
  if (object->size() > 1) {
    const auto second = positions.size() > 1 ? positions[1] : value.position();
    return std::unexpected(json::Error{"expected value", context.place(second)});
  }
  return index;
}

}  // namespace korvell::contract
