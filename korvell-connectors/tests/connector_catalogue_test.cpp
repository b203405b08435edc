#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "connector_kit/provider_catalog.hpp"
#include "connectors/provider_declarations.hpp"
#include "connectors/registry/catalogue_tables.hpp"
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

TEST(CatalogueTables, TheMethodIndexCoversEveryMethodOnce) {
  const auto index = method_index();
  ASSERT_EQ(index.size(), 142u);
  EXPECT_EQ(index.front().method_id, "email_finder");
  EXPECT_EQ(index.back().method_id, "company_enrichment");
  std::size_t declared = 0;
  for (const MethodIndexEntry& entry : index) {
    SCOPED_TRACE(std::string(entry.provider_id) + ":" + std::string(entry.method_id));
    EXPECT_EQ(find_method_index_entry(entry.provider_id, entry.method_id), &entry);
    EXPECT_FALSE(entry.summary.empty());
    // Only list-reading methods carry a page size.
    if (entry.items_per_call) {
      EXPECT_EQ(entry.effect, 1);
    }
    const bool lookup = entry.topic == 0 && entry.effect == 0;
    if (lookup && entry.answer_shape == 1) {
      EXPECT_EQ(entry.method_id, "role_finder");
    }
    if (const ConnectorDeclaration* d = provider_declaration(entry.provider_id)) {
      const bool found = std::any_of(d->catalog.methods.begin(), d->catalog.methods.end(),
                                     [&](const connector_kit::CatalogMethod& m) { return m.id == entry.method_id; });
      EXPECT_TRUE(found);
      declared += found ? 1 : 0;
    }
  }
  EXPECT_EQ(declared, 132u);  // the rest are the application's own ten
  EXPECT_EQ(find_method_index_entry("leadmagic", "email_finder")->summary,
            "Finds a person's work email from their name and company domain or name.");
  EXPECT_EQ(find_method_index_entry("emailbison", "sender_remove")->effect, 3);
  EXPECT_EQ(find_method_index_entry("custom_http", "request")->repeatable, 0);
  EXPECT_EQ(find_method_index_entry("apify", "maps_search")->items_per_call, 150u);
}

TEST(CatalogueTables, CopyProfilesTemplatesAndStepBindings) {
  const OutreachCopyProfile* bison = find_outreach_copy_profile("emailbison");
  ASSERT_NE(bison, nullptr);
  EXPECT_EQ(bison->bulk_lead_limit, std::nullopt);
  EXPECT_EQ(std::vector<std::string_view>(bison->builtin_variables.begin(), bison->builtin_variables.end()),
            (std::vector<std::string_view>{"FIRST_NAME", "LAST_NAME", "EMAIL", "TITLE", "COMPANY", "NOTES",
                                           "SENDER_FULL_NAME"}));
  EXPECT_EQ(find_outreach_copy_profile("instantly")->spintax_open, "{{RANDOM");
  EXPECT_EQ(find_outreach_copy_profile("smartlead")->bulk_lead_limit, 400u);
  EXPECT_TRUE(find_outreach_copy_profile("instantly")->guide.starts_with("# Instantly"));

  std::size_t strict = 0;
  for (const WaterfallTemplate& t : waterfall_templates()) strict += t.strict.empty() ? 0 : 1;
  EXPECT_EQ(strict, 1u);
  EXPECT_FALSE(find_waterfall_template(connector_kit::ResultCapability::EmailFinder)->strict.empty());
  EXPECT_EQ(find_waterfall_template(connector_kit::ResultCapability::Record), nullptr);
  EXPECT_EQ(find_waterfall_template(connector_kit::ResultCapability::Action), nullptr);
  EXPECT_EQ(find_waterfall_template(connector_kit::ResultCapability::EmailValidation)->steps.size(), 5u);

  const auto bindings = waterfall_step_bindings();
  ASSERT_EQ(bindings.size(), 19u);
  EXPECT_EQ(bindings.front().method_id, "find_work_email");
  EXPECT_EQ(bindings.back().method_id, "enrich_person_linkedin");
  // Every template step has a binding, and every binding names inputs its method declares.
  for (const WaterfallTemplate& t : waterfall_templates()) {
    for (const WaterfallStep& step : t.steps) {
      EXPECT_NE(find_waterfall_step_binding(step.provider_id, step.method_id), nullptr) << step.method_id;
    }
  }
  for (const WaterfallStepBinding& binding : bindings) {
    const ConnectorDeclaration* d = provider_declaration(binding.provider_id);
    ASSERT_NE(d, nullptr);
    const auto method = std::find_if(d->catalog.methods.begin(), d->catalog.methods.end(),
                                     [&](const connector_kit::CatalogMethod& m) { return m.id == binding.method_id; });
    ASSERT_NE(method, d->catalog.methods.end()) << binding.method_id;
    for (const StepInputBinding& input : binding.inputs) {
      const bool declared =
          std::any_of(method->inputs.begin(), method->inputs.end(),
                      [&](const connector_kit::CatalogInput& i) { return i.key == input.method_input; });
      EXPECT_TRUE(declared) << binding.provider_id << ":" << binding.method_id << " " << input.method_input;
    }
  }
}

}  // namespace
}  // namespace korvell::connectors
