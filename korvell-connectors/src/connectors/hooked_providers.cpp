#include "connectors/hooked_providers.hpp"

namespace korvell::connectors {

std::shared_ptr<const connector_kit::DeclaredConnector> make_hooked_provider(std::string_view, DeclarationAccessor,
                                                                             const std::optional<std::string>&) {
  return nullptr;
}

}  // namespace korvell::connectors
