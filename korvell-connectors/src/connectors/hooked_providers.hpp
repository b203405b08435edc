// The providers with code of their own: each one's connector, derived from
// DeclaredProvider and answering at its hook points. The hooks themselves
// live in the provider's folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "connector_kit/declared_connector.hpp"
#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

// The provider's own connector, or null when the generic one serves it.
std::shared_ptr<const connector_kit::DeclaredConnector> make_hooked_provider(
    std::string_view provider, DeclarationAccessor declaration, const std::optional<std::string>& base_url_override);

}  // namespace korvell::connectors
