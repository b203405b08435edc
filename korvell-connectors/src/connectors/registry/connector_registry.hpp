// The connector registry: one DeclaredConnector per declared provider, in the
// registry order, each reading its provider's declaration through the
// provider's once-only accessor. A provider with code of its own gets its own
// connector; every other one the generic DeclaredProvider. The registry reads
// no declaration, so it is complete even when a declaration did not load
// (that provider's connector then refuses with "integration declaration").
#pragma once

#include <optional>
#include <string>

#include "connector_kit/provider_catalog.hpp"

namespace korvell::connectors {

// 24 (provider id, connector) pairs in registry order; every connector gets
// its own copy of the override, which replaces the declared base address in
// every request and connection test (tests point it at a local fake).
connector_kit::HookRegistry build_connector_registry(const std::optional<std::string>& base_url_override);

}  // namespace korvell::connectors
