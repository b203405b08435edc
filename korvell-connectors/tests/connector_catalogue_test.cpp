#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "connector_kit/provider_catalog.hpp"
#include "connectors/provider_declarations.hpp"
#include "connectors/registry/connector_catalogue.hpp"
#include "connectors/registry/connector_registry.hpp"

namespace korvell::connectors {
namespace {

std::vector<std::string> provider_ids(const connector_kit::ConnectorCatalog& catalog) {
  std::vector<std::string> out;
  for (const auto& provider : catalog.providers) out.push_back(provider.id);
  return out;
}

const ConnectorDeclaration* every_declaration(std::string_view provider) { return provider_declaration(provider); }

TEST(ConnectorCatalogue, ListsTheDeclaredProvidersAndTheTwoOwnOnesInItsOrder) {
  const auto catalog = build_connector_catalog(every_declaration);
  EXPECT_EQ(provider_ids(*catalog),
            (std::vector<std::string>{"leadmagic", "bounceban",  "reoon",  "millionverifier", "findymail",  "prospeo",
                                      "icypeas",   "serper",     "blitz",  "korvell",         "emailbison", "anthropic",
                                      "openai",    "parallel",   "spider", "instantly",       "smartlead",  "exa",
                                      "leadocean", "theirstack", "apify",  "datagma",         "zenrows",    "aiark",
                                      "adyntel",   "custom_http"}));
  EXPECT_EQ(catalog->providers.capacity(), catalog->providers.size());
  // The process's catalogue is built once.
  EXPECT_EQ(connector_catalog(), connector_catalog());
  EXPECT_EQ(provider_ids(*connector_catalog()), provider_ids(*catalog));
}

TEST(ConnectorCatalogue, ADeclarationThatDidNotLoadLeavesNoGap) {
  const auto catalog = build_connector_catalog([](std::string_view provider) -> const ConnectorDeclaration* {
    return provider == "serper" ? nullptr : provider_declaration(provider);
  });
  const auto ids = provider_ids(*catalog);
  ASSERT_EQ(ids.size(), 25u);
  EXPECT_EQ(ids[8], "korvell");  // the ninth entry
  EXPECT_EQ(ids.back(), "custom_http");
  const auto none = build_connector_catalog([](std::string_view) -> const ConnectorDeclaration* { return nullptr; });
  EXPECT_EQ(provider_ids(*none), (std::vector<std::string>{"korvell", "custom_http"}));
}

TEST(ConnectorCatalogue, OwnTableMethodsAreListedButOnlyTheThreeTableOnesAvailable) {
  connector_kit::ProviderDirectory directory;
  ASSERT_TRUE(directory.install_builtin(build_connector_catalog(every_declaration)).has_value());
  for (std::string_view method : {"send_row", "send_list", "find_rows"}) {
    EXPECT_TRUE(directory.method_available("korvell", method)) << method;
  }
  for (std::string_view method : {"people_search", "company_search", "find_work_email", "find_phone",
                                  "person_enrichment", "company_enrichment"}) {
    EXPECT_NE(directory.find_method("korvell", method), nullptr) << method;
    EXPECT_FALSE(directory.method_available("korvell", method)) << method;
  }
  const connector_kit::CatalogMethod* send_row = directory.find_method("korvell", "send_row");
  ASSERT_NE(send_row, nullptr);
  EXPECT_EQ(send_row->answer.success_text, "Rows sent: {/sent}");
  ASSERT_NE(send_row->result, nullptr);
  EXPECT_EQ(send_row->result->rules.size(), 3u);
  // Declared providers are available, and the kit hands out their connectors.
  EXPECT_TRUE(directory.method_available("findymail", "email_finder"));
  auto hooks = directory.hooks_for("spider");
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->provider_identity().provider_id, "spider");
  EXPECT_EQ(directory.hooks_for("korvell"), nullptr);
}

TEST(ConnectorCatalogue, ObjectListsFollowTheAccessorOrder) {
  std::vector<std::string> providers;
  for (const DeclaredObject* object : catalog_object_lists(every_declaration)) providers.push_back(object->provider);
  EXPECT_EQ(providers, (std::vector<std::string>{"emailbison", "emailbison", "emailbison", "emailbison", "smartlead",
                                                 "smartlead", "smartlead", "instantly", "instantly", "instantly"}));
}

TEST(ConnectorRegistry, HoldsTwentyFourConnectorsInRegistryOrderEachWithTheOverride) {
  const auto registry = build_connector_registry("https://fake.test");
  std::vector<std::string> ids;
  for (const auto& [id, connector] : registry) {
    ids.push_back(id);
    EXPECT_EQ(connector->provider_identity().provider_id, id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"leadmagic",  "bounceban", "reoon",     "millionverifier", "findymail",
                                           "prospeo",    "icypeas",   "instantly", "serper",          "blitz",
                                           "emailbison", "anthropic", "openai",    "parallel",        "spider",
                                           "smartlead",  "exa",       "leadocean", "theirstack",      "apify",
                                           "datagma",    "zenrows",   "aiark",     "adyntel"}));
  auto request = registry[4].second->full_request("email_validation",
                                                  platform::json::Value(platform::json::Object{{"email", "a@b.test"}}));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->url.view(), "https://fake.test/api/verify");
}

TEST(ConnectorRegistry, TheAccessorOrderIsFixed) {
  std::vector<std::string> ids;
  for (const DeclarationGetter& getter : declaration_getters()) ids.emplace_back(getter.provider);
  EXPECT_EQ(ids, (std::vector<std::string>{"leadmagic", "millionverifier", "findymail",  "bounceban",  "reoon",
                                           "prospeo",   "icypeas",         "emailbison", "blitz",      "smartlead",
                                           "instantly", "serper",          "parallel",   "spider",     "exa",
                                           "anthropic", "openai",          "leadocean",  "theirstack", "apify",
                                           "datagma",   "zenrows",         "aiark",      "adyntel"}));
}

}  // namespace
}  // namespace korvell::connectors
