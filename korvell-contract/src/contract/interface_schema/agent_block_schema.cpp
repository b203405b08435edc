#include "contract/interface_schema/agent_block_schema.hpp"

#include "contract/interface_schema/component_schema.hpp"

namespace korvell::contract {

namespace json = platform::json;

namespace {

json::Value grid_span() { return json::Object{{"type", "integer"}, {"minimum", 1}, {"maximum", 12}}; }

// Agents place a block by its left column "x" and width "w" on the 12-column grid.
json::Value agent_layout_schema() {
  return json::Object{
      {"type", "object"},
      {"additionalProperties", false},
      {"properties", json::Object{{"x", grid_span()}, {"w", grid_span()}}},
      {"required", json::Array{"x", "w"}},
  };
}

json::Value block_id_reference() { return json::Object{{"type", "string"}, {"minLength", 1}, {"maxLength", 64}}; }

void adapt_alternative(json::Object& alternative, const json::Value& layout) {
  if (json::Value* properties = alternative.find("properties"); properties != nullptr && properties->is_object()) {
    json::Object& members = properties->as_object();
    members.erase("id");
    members.erase("position");
    members.set("layout", layout);
    members.set("size", json::Object{{"enum", json::Array{"small", "medium", "large", "full"}}});
    members.set("after_block_id", block_id_reference());
    json::Value deprecated = block_id_reference();
    deprecated.as_object().set("deprecated", true);
    deprecated.as_object().set("description", "Deprecated: use after_block_id.");
    members.set("afterBlockId", std::move(deprecated));
  }
  if (json::Value* required = alternative.find("required"); required != nullptr && required->is_array()) {
    json::Array& names = required->as_array();
    std::erase_if(names, [](const json::Value& name) {
      const std::string* text = name.if_string();
      return text != nullptr && (*text == "position" || *text == "id");
    });
  }
}

}  // namespace

json::Value agent_block_schema() {
  json::Value schema = component_schema("InterfaceKnownBlock");
  const json::Value layout = agent_layout_schema();
  if (!schema.is_object()) return schema;
  json::Value* alternatives = schema.as_object().find("oneOf");
  if (alternatives == nullptr || !alternatives->is_array()) return schema;
  for (json::Value& alternative : alternatives->as_array()) {
    if (alternative.is_object()) adapt_alternative(alternative.as_object(), layout);
  }
  return schema;
}

}  // namespace korvell::contract
