// The process-wide provider catalogue: the built-in catalogue is installed
// once at start-up (from the declared connectors) and never replaced; every
// look-up reads it without a lock. Before it is installed every look-up
// answers as for an unknown provider.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connector_kit/declared_connector.hpp"
#include "connector_kit/request_timeout.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

struct CatalogProvider {
  std::optional<std::uint64_t> request_timeout_ms;
  std::string id;
};

// (provider id, hooks) pairs, in any order.
using HookRegistry = std::vector<std::pair<std::string, std::shared_ptr<const DeclaredConnector>>>;

struct ConnectorCatalog {
  std::vector<CatalogProvider> providers;
  // Called once, on the first hook look-up after installation.
  std::function<HookRegistry()> hook_registry_builder;
};

// Puts the catalogue into the built-in slot. Fails with invalid "provider
// request timeout" when a provider's time-out is above the limit, and with
// invalid "provider pack" when another catalogue is already installed
// (installing the same one again succeeds). Nothing is installed on failure.
model::ModelResult<void> install_builtin_catalog(std::shared_ptr<const ConnectorCatalog> catalog);

// The provider's shared hooks, or null.
std::shared_ptr<const DeclaredConnector> provider_hooks_for(std::string_view provider_id);

}  // namespace korvell::connector_kit
