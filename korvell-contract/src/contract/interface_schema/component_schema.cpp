#include "contract/interface_schema/component_schema.hpp"

#include <cstdio>
#include <cstdlib>

#include "contract/interface_schema/component_refs.hpp"
#include "contract/interface_schema/component_sources.hpp"
#include "platform/json/read.hpp"

namespace korvell::contract {

namespace json = platform::json;

namespace {

json::Value accepts_nothing() { return json::Object{{"not", json::Object{}}}; }

void add_sources(json::Object& map, std::vector<schema_sources::ComponentSource> sources) {
  for (auto& source : sources) {
    auto parsed = json::parse(source.text);
    if (!parsed) {
      // The texts are compiled in and covered by tests; a broken one is a
      // programming error that must not reach agents as a partial schema.
      std::fprintf(stderr, "interface schema component %.*s does not parse: %s\n", static_cast<int>(source.name.size()),
                   source.name.data(), parsed.error().to_string().c_str());
      std::abort();
    }
    map.set(std::string(source.name), std::move(*parsed));
  }
}

}  // namespace

json::Object build_component_schemas() {
  json::Object map;
  add_sources(map, schema_sources::document_components());
  add_sources(map, schema_sources::block_components());
  add_sources(map, schema_sources::query_components());
  return map;
}

json::Value component_schema(std::string_view name) {
  const json::Object components = build_component_schemas();
  const json::Value* component = components.find(name);
  if (component == nullptr) return accepts_nothing();

  json::Value root = *component;
  ComponentNameSet pending;
  collect_component_refs(root, pending);

  json::Object definitions;
  while (!pending.empty()) {
    std::string next = std::move(pending.extract(pending.begin()).value());
    if (definitions.contains(next)) continue;
    const json::Value* referenced = components.find(next);
    if (referenced == nullptr) return accepts_nothing();
    json::Value copy = *referenced;
    collect_component_refs(copy, pending);
    rewrite_component_refs(copy);
    definitions.append(std::move(next), std::move(copy));
  }

  rewrite_component_refs(root);
  if (root.is_object()) root.as_object().set("$defs", json::Value(std::move(definitions)));
  return root;
}

}  // namespace korvell::contract
