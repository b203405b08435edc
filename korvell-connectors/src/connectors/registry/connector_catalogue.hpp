// The connector catalogue: every provider the application can call, built once
// per process from the declarations that loaded and the application's two
// providers of its own, and installed at start-up as the process's provider
// pack. It carries the registry builder (through which the kit hands out
// each provider's connector), the method pairs a built-in provider lists,
// the input renames of older method contracts, the declared object lists and
// the method contract history.
//
// Three provider orders meet here, each fixed: the catalogue's list (below),
// the accessor order in which declarations are visited (declaration_getters)
// and the registry order (registry_provider_order).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "connector_kit/provider_catalog.hpp"
#include "connectors/declaration/declaration.hpp"

namespace korvell::connectors {

// The catalogue's provider list, the two built-in providers included.
std::span<const std::string_view> catalogue_provider_order();

// The provider's declaration, or null when it did not load.
using DeclarationLookup = std::function<const ConnectorDeclaration*(std::string_view provider)>;

// The catalogue of the given declarations: a provider whose declaration did
// not load is left out without a gap; the built-in entries are always there.
std::shared_ptr<const connector_kit::ConnectorCatalog> build_connector_catalog(const DeclarationLookup& declaration_of);

// The process's catalogue over the compiled-in declarations, built on the
// first call; every later call returns the same one.
std::shared_ptr<const connector_kit::ConnectorCatalog> connector_catalog();

// The object lists of every loaded declaration, in accessor order, each
// provider's in file order.
std::vector<const DeclaredObject*> catalog_object_lists(const DeclarationLookup& declaration_of);

// The application's own table methods ("korvell") and the user-configured
// HTTP request ("custom_http").
connector_kit::CatalogProvider own_table_provider();
connector_kit::CatalogProvider custom_http_provider();

}  // namespace korvell::connectors
