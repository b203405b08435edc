// The process-wide declarations of the 24 built-in providers. Each provider's
// compiled-in file is loaded the first time its declaration is asked for, on
// the asking thread, and kept for the rest of the process; concurrent first
// callers wait for that one load. A text that does not load leaves the
// provider without a declaration for good (the problem is dropped here).
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/problem.hpp"

namespace korvell::connectors {

// One provider's once-only cell. Thread-safe; after the load, reads take no lock.
// The declaration lives as long as the slot; the built-in slots are never destroyed.
class DeclarationSlot {
 public:
  using Loader = Checked<ConnectorDeclaration> (*)(std::string_view text);
  // REQUIRES: `text` outlives the slot.
  explicit DeclarationSlot(std::string_view text, Loader loader);

  // The declaration, or null when the text did not load.
  const ConnectorDeclaration* get();

 private:
  std::string_view text_;
  Loader loader_;
  std::once_flag once_;
  std::unique_ptr<const ConnectorDeclaration> declaration_;
};

struct DeclarationGetter {
  std::string_view provider;
  const ConnectorDeclaration* (*get)();
};

// The 24 getters in their fixed order (leadmagic first, adyntel last): the
// order in which start-up and the catalogue visit the providers.
std::span<const DeclarationGetter> declaration_getters();

// The provider's declaration, or null when its text did not load or the id
// names no built-in provider.
const ConnectorDeclaration* provider_declaration(std::string_view provider_id);

// The order of the providers in the connector registry.
std::span<const std::string_view> registry_provider_order();

}  // namespace korvell::connectors
