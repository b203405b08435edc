// The component schemas of the interface page contract, written as JSON text
// in the member order agents see. Split by what they describe; assembled into
// one map by build_component_schemas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvell::contract::schema_sources {

struct ComponentSource {
  std::string_view name;
  std::string text;
};

// Interface, InterfacePage, StoredInterface and the request and response frames.
std::vector<ComponentSource> document_components();
// Blocks, table sources, display, layout, series, value formats, filter bindings.
std::vector<ComponentSource> block_components();
// Aggregates, filters and sorts.
std::vector<ComponentSource> query_components();

}  // namespace korvell::contract::schema_sources
