#include "connectors/provider_declarations.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "connectors/declaration/loader.hpp"
#include "connectors/embedded_texts.hpp"

namespace korvell::connectors {

namespace {

constexpr std::array<std::string_view, 24> kGetterOrder = {
    "leadmagic", "millionverifier", "findymail",  "bounceban", "reoon",    "prospeo", "icypeas", "emailbison",
    "blitz",     "smartlead",       "instantly",  "serper",    "parallel", "spider",  "exa",     "anthropic",
    "openai",    "leadocean",       "theirstack", "apify",     "datagma",  "zenrows", "aiark",   "adyntel"};

constexpr std::array<std::string_view, 24> kRegistryOrder = {
    "leadmagic", "bounceban", "reoon",      "millionverifier", "findymail", "prospeo",  "icypeas", "instantly",
    "serper",    "blitz",     "emailbison", "anthropic",       "openai",    "parallel", "spider",  "smartlead",
    "exa",       "leadocean", "theirstack", "apify",           "datagma",   "zenrows",  "aiark",   "adyntel"};

std::string_view embedded_text(std::string_view provider) {
  for (const EmbeddedDeclaration& d : embedded_declarations()) {
    if (d.provider == provider) return d.text;
  }
  return {};
}

template <std::size_t I>
const ConnectorDeclaration* getter() {
  // Never destroyed, so a declaration outlives every reader, even at exit.
  static DeclarationSlot& slot = *new DeclarationSlot(embedded_text(kGetterOrder[I]), &load_declaration);
  return slot.get();
}

template <std::size_t... I>
constexpr std::array<DeclarationGetter, sizeof...(I)> make_getters(std::index_sequence<I...>) {
  return {DeclarationGetter{kGetterOrder[I], &getter<I>}...};
}

constexpr auto kGetters = make_getters(std::make_index_sequence<kGetterOrder.size()>());

}  // namespace

DeclarationSlot::DeclarationSlot(std::string_view text, Loader loader) : text_(text), loader_(loader) {}

const ConnectorDeclaration* DeclarationSlot::get() {
  // A load that throws (out of memory) leaves the slot to the next caller.
  std::call_once(once_, [this] {
    auto loaded = loader_(text_);
    if (loaded) declaration_ = std::make_unique<const ConnectorDeclaration>(std::move(*loaded));
  });
  return declaration_.get();
}

std::span<const DeclarationGetter> declaration_getters() { return kGetters; }

const ConnectorDeclaration* provider_declaration(std::string_view provider_id) {
  auto found = std::find_if(kGetters.begin(), kGetters.end(),
                            [&](const DeclarationGetter& g) { return g.provider == provider_id; });
  return found == kGetters.end() ? nullptr : found->get();
}

std::span<const std::string_view> registry_provider_order() { return kRegistryOrder; }

}  // namespace korvell::connectors
