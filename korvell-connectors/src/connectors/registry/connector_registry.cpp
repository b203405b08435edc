#include "connectors/registry/connector_registry.hpp"

#include <algorithm>
#include <memory>

#include "connectors/declared/declared_provider.hpp"
#include "connectors/hooked_providers.hpp"
#include "connectors/provider_declarations.hpp"

namespace korvell::connectors {

connector_kit::HookRegistry build_connector_registry(const std::optional<std::string>& base_url_override) {
  connector_kit::HookRegistry out;
  out.reserve(registry_provider_order().size());
  const auto getters = declaration_getters();
  for (std::string_view provider : registry_provider_order()) {
    const auto getter = std::find_if(getters.begin(), getters.end(),
                                     [&](const DeclarationGetter& g) { return g.provider == provider; });
    std::shared_ptr<const connector_kit::DeclaredConnector> connector =
        make_hooked_provider(provider, getter->get, base_url_override);
    if (connector == nullptr) {
      connector = std::make_shared<const DeclaredProvider>(std::string(provider), getter->get, base_url_override);
    }
    out.emplace_back(std::string(provider), std::move(connector));
  }
  return out;
}

}  // namespace korvell::connectors
