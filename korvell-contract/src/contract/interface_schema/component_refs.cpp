#include "contract/interface_schema/component_refs.hpp"

namespace korvell::contract {

namespace json = platform::json;

namespace {

// The name of a component reference held by `object`, or nullptr.
const std::string* component_ref_of(const json::Object& object) {
  const json::Value* ref = object.find("$ref");
  if (ref == nullptr) return nullptr;
  const std::string* text = ref->if_string();
  if (text == nullptr || !text->starts_with(kComponentRefPrefix)) return nullptr;
  return text;
}

}  // namespace

void collect_component_refs(const json::Value& value, ComponentNameSet& names) {
  if (const json::Array* items = value.if_array()) {
    for (const json::Value& item : *items) collect_component_refs(item, names);
    return;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return;
  if (const std::string* ref = component_ref_of(*object)) {
    names.insert(ref->substr(kComponentRefPrefix.size()));
  }
  for (const auto& [name, member] : *object) collect_component_refs(member, names);
}

void rewrite_component_refs(json::Value& value) {
  if (value.is_array()) {
    for (json::Value& item : value.as_array()) rewrite_component_refs(item);
    return;
  }
  if (!value.is_object()) return;
  json::Object& object = value.as_object();
  if (const std::string* ref = component_ref_of(object)) {
    std::string local(kLocalRefPrefix);
    local += std::string_view(*ref).substr(kComponentRefPrefix.size());
    object.set("$ref", json::Value(std::move(local)));
  }
  for (auto& [name, member] : object) rewrite_component_refs(member);
}

}  // namespace korvell::contract
