#include "connectors/hooked_providers.hpp"

#include "connectors/aiark/aiark.hpp"
#include "connectors/anthropic/anthropic.hpp"
#include "connectors/apify/apify.hpp"
#include "connectors/blitz/blitz.hpp"
#include "connectors/exa/exa_provider.hpp"
#include "connectors/icypeas/icypeas.hpp"
#include "connectors/leadmagic/leadmagic.hpp"
#include "connectors/openai/openai.hpp"
#include "connectors/parallel/parallel.hpp"
#include "connectors/prospeo/prospeo.hpp"
#include "connectors/serper/serper.hpp"
#include "connectors/spider/spider.hpp"
#include "connectors/zenrows/zenrows.hpp"

namespace korvell::connectors {

namespace {

template <typename Provider>
std::shared_ptr<const connector_kit::DeclaredConnector> make(std::string_view provider, DeclarationAccessor declaration,
                                                             const std::optional<std::string>& base_url_override) {
  return std::make_shared<const Provider>(std::string(provider), std::move(declaration), base_url_override);
}

}  // namespace

std::shared_ptr<const connector_kit::DeclaredConnector> make_hooked_provider(
    std::string_view provider, DeclarationAccessor declaration, const std::optional<std::string>& base_url_override) {
  if (provider == "leadmagic") return make<LeadMagicProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "spider") return make<SpiderProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "zenrows") return make<ZenRowsProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "icypeas") return make<IcypeasProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "prospeo") return make<ProspeoProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "apify") return make<ApifyProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "exa") return make<ExaProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "aiark") return make<AiArkProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "openai") return make<OpenAiProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "anthropic") return make<AnthropicProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "parallel") return make<ParallelProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "serper") return make<SerperProvider>(provider, std::move(declaration), base_url_override);
  if (provider == "blitz") return make<BlitzProvider>(provider, std::move(declaration), base_url_override);
  return nullptr;
}

}  // namespace korvell::connectors
