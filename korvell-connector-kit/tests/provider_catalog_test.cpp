#include <gtest/gtest.h>

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/provider_summary.hpp"
#include "connector_kit/served_providers.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

CatalogMethod method(std::string id, std::vector<std::pair<std::string, bool>> inputs = {},
                     MethodKind kind = MethodKind::RowEnrich) {
  CatalogMethod m;
  m.id = std::move(id);
  m.label = m.id + " label";
  m.kind = kind;
  for (auto& [key, required] : inputs) {
    CatalogInput input;
    input.key = key;
    input.required = required;
    m.inputs.push_back(std::move(input));
  }
  return m;
}

CatalogProvider provider(std::string id, std::vector<CatalogMethod> methods,
                         CredentialShape shape = CredentialShape::ApiKey) {
  CatalogProvider p;
  p.id = id;
  p.display_name = id + " name";
  p.methods = std::move(methods);
  p.credential_shape = shape;
  return p;
}

// Built-in: a declared provider with hooks that know only "find", the
// application's own table methods (one listed) and the custom_http entry last.
std::shared_ptr<ConnectorCatalog> builtin_catalog() {
  auto catalog = std::make_shared<ConnectorCatalog>();
  catalog->providers = {
      provider("declared", {method("find", {{"b", false}, {"c", true}}), method("unknown_to_code")}),
      provider("korvell", {method("send_row", {}, MethodKind::RowAction), method("hidden")}, CredentialShape::BuiltIn),
      provider("oauth", {method("read")}),
      provider("custom_http", {method("request")}),
  };
  catalog->providers[0].methods[0].one_of = {{"b"}, {"c"}};
  catalog->providers[0].methods[0].description = "Finds a person v1.2 record. Then more.";
  catalog->providers[1].methods[0].answer.success_text = "Rows sent: {/sent}";
  catalog->providers[2].auth_mode = AuthMode::OAuth;
  catalog->providers[3].methods[0].answer.success_text = "Requested";
  catalog->method_pairs = {{"korvell", "send_row"}, {"declared", "unknown_to_code"}};
  catalog->hook_registry_builder = [] {
    auto hooks = std::make_shared<testing::FakeConnector>(
        std::map<std::string, std::optional<ResultCapability>, std::less<>>{{"find", std::nullopt}});
    return HookRegistry{{"declared", hooks}};
  };
  return catalog;
}

ServedProvider served(std::string id, std::string method_id = "lookup") {
  ServedProvider p;
  p.provider_id = std::move(id);
  p.name = p.provider_id + " served";
  p.category = "data";
  p.logo_key = "logo";
  ServedMethod m;
  m.id = std::move(method_id);
  m.input_fields = {"email"};
  m.optional_input_fields = {"name", "company"};
  m.side_effect = SideEffect::Search;
  p.methods.push_back(m);
  return p;
}

TEST(ProviderDirectory, BeforeInstallationEveryProviderIsUnknown) {
  ProviderDirectory directory;
  EXPECT_EQ(directory.find_provider("declared"), nullptr);
  EXPECT_TRUE(directory.method_available("korvell", "hidden"));
  EXPECT_EQ(directory.display_name("declared"), std::nullopt);
  EXPECT_TRUE(directory.all_hooks().empty());
  EXPECT_FALSE(directory.is_hookless_provider("x"));
  EXPECT_EQ(directory.install_served_providers({served("extra")}).error(),
            model::ModelError::invalid_value("provider pack"));
}

TEST(ProviderDirectory, InstallationChecksTimeoutsAndHappensOnce) {
  ProviderDirectory directory;
  auto slow = builtin_catalog();
  slow->providers[0].request_timeout_ms = 300'001;
  EXPECT_EQ(directory.install_builtin(slow).error(), model::ModelError::invalid_value("provider request timeout"));
  auto fine = builtin_catalog();
  fine->providers[0].request_timeout_ms = 300'000;
  ASSERT_TRUE(directory.install_builtin(fine));
  EXPECT_TRUE(directory.install_builtin(fine));
  EXPECT_EQ(directory.install_builtin(builtin_catalog()).error(), model::ModelError::invalid_value("provider pack"));
}

TEST(ProviderDirectory, LookUpsOfTheBuiltInCatalogue) {
  ProviderDirectory directory;
  ASSERT_TRUE(directory.install_builtin(builtin_catalog()));
  EXPECT_NE(directory.find_method("declared", "find"), nullptr);
  EXPECT_EQ(directory.find_method("Declared", "find"), nullptr);
  EXPECT_EQ(directory.method_label("declared", "find"), "find label");

  EXPECT_EQ(directory.method_input_signature("declared", "find"), (InputSignature{{"c"}, {"b"}, {{"b"}, {"c"}}}));
  // Listed, but the provider's code does not name it.
  EXPECT_EQ(directory.method_input_signature("declared", "unknown_to_code"), std::nullopt);
  EXPECT_TRUE(directory.method_input_signature("korvell", "hidden"));

  EXPECT_TRUE(directory.method_available("korvell", "send_row"));
  EXPECT_FALSE(directory.method_available("korvell", "hidden"));
  EXPECT_EQ(directory.method_listing_state("korvell", "hidden"), ListingState::NotListed);
  EXPECT_EQ(directory.method_listing_state("declared", "find"), ListingState::NotApplicable);

  EXPECT_TRUE(directory.accepts_own_key("declared"));
  for (std::string_view id : {"custom_http", "oauth", "korvell", "nobody"}) EXPECT_FALSE(directory.accepts_own_key(id));

  ASSERT_NE(directory.method_answer_settings("custom_http", "whatever"), nullptr);
  EXPECT_EQ(directory.method_answer_settings("custom_http", "whatever")->success_text, "Requested");
  EXPECT_EQ(directory.method_answer_settings("declared", "whatever"), nullptr);
  EXPECT_EQ(directory.own_provider_method_kind("send_row"), MethodKind::RowAction);
  EXPECT_EQ(directory.own_provider_method_kind("nothing"), std::nullopt);

  EXPECT_EQ(directory.display_name("declared"), "declared name");
  EXPECT_EQ(directory.display_name("custom_http"), std::nullopt);
  EXPECT_NE(directory.hooks_for("declared"), nullptr);
  EXPECT_FALSE(directory.is_hookless_provider("declared"));
}

TEST(ProviderDirectory, ServedDefinitionsAreCheckedAndKeptOnce) {
  ProviderDirectory directory;
  ASSERT_TRUE(directory.install_builtin(builtin_catalog()));
  const auto refused = [&](std::vector<ServedProvider> list) {
    return directory.install_served_providers(list).error();
  };
  const auto served_list = model::ModelError::invalid_value("served providers");
  const auto served_one = model::ModelError::invalid_value("served provider");

  std::vector<ServedProvider> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back(served("p" + std::to_string(i)));
  EXPECT_EQ(refused(seventeen), served_list);
  EXPECT_EQ(refused({served("declared")}), served_list);
  for (const std::string& bad : std::vector<std::string>{"Upper", "has-dash", std::string(65, 'a'), ""})
    EXPECT_EQ(refused({served(bad)}), served_one);
  auto no_methods = served("bare");
  no_methods.methods.clear();
  EXPECT_EQ(refused({no_methods}), served_one);
  auto wide = served("wide");
  wide.connection_fields.resize(65, ServedConnectionField{"f", "", "text", "", false, {}});
  EXPECT_EQ(refused({wide}), served_one);
  auto shouting = served("shouting");
  shouting.connection_fields.push_back(ServedConnectionField{"url", "URL", "URL", "", true, {}});
  EXPECT_EQ(refused({shouting}), served_one);
  auto long_label = served("long");
  long_label.methods[0].label = std::string(4097, 'l');
  EXPECT_EQ(refused({long_label}), served_one);
  auto nameless = served("nameless");
  nameless.name.clear();
  EXPECT_EQ(refused({nameless}), served_one);
  EXPECT_EQ(directory.served(), nullptr);

  auto extra = served("extra");
  extra.methods[0].label.clear();
  extra.connection_fields.push_back(ServedConnectionField{"instance_url", "URL", "url", "", true, {"*.example.com"}});
  std::vector<ServedProvider> sixteen;
  for (int i = 0; i < 15; ++i) sixteen.push_back(served("p" + std::to_string(i)));
  sixteen.push_back(extra);
  ASSERT_TRUE(directory.install_served_providers(sixteen));
  EXPECT_TRUE(directory.install_served_providers(sixteen));
  EXPECT_EQ(refused({served("other")}), served_list);

  // Served providers come before the last built-in entry.
  const auto& searched = directory.searched_providers();
  ASSERT_EQ(searched.size(), 4u + 16u);
  EXPECT_EQ(searched.front()->id, "declared");
  EXPECT_EQ(searched[3]->id, "p0");
  EXPECT_EQ(searched.back()->id, "custom_http");
  EXPECT_EQ(directory.display_name("extra"), "extra served");
  EXPECT_EQ(directory.method_input_signature("extra", "lookup"), (InputSignature{{"email"}, {"name", "company"}, {}}));
  EXPECT_TRUE(directory.is_hookless_provider("extra"));
  ASSERT_NE(directory.find_action("extra", "lookup"), nullptr);
  EXPECT_EQ(directory.find_action("extra", "lookup")->side_effect, SideEffect::Search);
  EXPECT_EQ(directory.find_provider("extra")->connection_fields[0].kind, ConnectionFieldKind::Url);
  EXPECT_EQ(directory.find_provider("extra")->methods[0].verb, ProviderHttpMethod::Post);
}

TEST(MergeServedProviders, ServedReplaceInPlaceAndCustomHttpStaysLast) {
  const auto ids = [](const std::vector<CatalogProvider>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.display_name);
    return out;
  };
  auto b_prime = provider("b", {});
  b_prime.display_name = "b'";
  auto custom_prime = provider("custom_http", {});
  custom_prime.display_name = "custom'";
  const std::vector<CatalogProvider> builtin = {provider("a", {}), provider("b", {}), provider("custom_http", {})};
  EXPECT_EQ(ids(merge_served_providers(builtin, {b_prime, provider("d", {})})),
            (std::vector<std::string>{"a name", "b'", "d name", "custom_http name"}));
  EXPECT_EQ(ids(merge_served_providers(builtin, {custom_prime})),
            (std::vector<std::string>{"a name", "b name", "custom'"}));
  EXPECT_EQ(ids(merge_served_providers({}, {b_prime})), (std::vector<std::string>{"b'"}));
}

TEST(ProviderHooks, ServedPairsReplaceBuiltInOnesAndComeLast) {
  ProviderDirectory directory;
  auto catalog = builtin_catalog();
  auto other = std::make_shared<testing::FakeConnector>();
  catalog->hook_registry_builder = [other] { return HookRegistry{{"z", other}, {"declared", other}, {"a", other}}; };
  ASSERT_TRUE(directory.install_builtin(catalog));
  EXPECT_EQ(directory.all_hooks().size(), 3u);
  auto served_catalog = std::make_shared<ConnectorCatalog>();
  served_catalog->providers = {provider("declared2", {method("m")})};
  auto replacement = std::make_shared<testing::FakeConnector>();
  served_catalog->hook_registry_builder = [replacement] { return HookRegistry{{"declared", replacement}}; };
  ASSERT_TRUE(directory.install_served(served_catalog));
  const auto pairs = directory.all_hooks();
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, "z");
  EXPECT_EQ(pairs[1].first, "a");
  EXPECT_EQ(pairs[2].first, "declared");
  EXPECT_EQ(pairs[2].second, replacement);
  EXPECT_EQ(directory.hooks_for("declared"), replacement);
}

TEST(InputDisplayLabel, RespellsKnownPieces) {
  struct Case {
    std::string key;
    std::string expected;
  };
  const Case cases[] = {{"linkedin_url", "LinkedIn URL"},
                        {"company_domain", "Company domain"},
                        {"person_ids", "Person IDs"},
                        {"url", "URL"},
                        {"a__b", "A  b"},
                        {"\xc3\xa9tat", "\xc3\x89tat"}};
  for (const auto& c : cases) {
    CatalogInput input;
    input.key = c.key;
    EXPECT_EQ(input_display_label(input), c.expected) << c.key;
  }
  CatalogInput labelled;
  labelled.key = "x_id";
  labelled.label = "Own label";
  EXPECT_EQ(input_display_label(labelled), "Own label");
}

TEST(ListedProviderDecision, FlagThenList) {
  EXPECT_EQ(listed_provider_decision("p", true, std::nullopt), true);
  EXPECT_EQ(listed_provider_decision("p", false, std::vector<std::string>{"p"}), false);
  EXPECT_EQ(listed_provider_decision("p", false, std::vector<std::string>{"q"}), std::nullopt);
  EXPECT_EQ(listed_provider_decision("p", false, std::nullopt), std::nullopt);
}

TEST(ProviderSummary, MethodsWithTheirTextsAndFlags) {
  ProviderDirectory directory;
  auto catalog = builtin_catalog();
  catalog->providers[0].methods[0].inputs[1].default_json = "{not json";
  catalog->providers[0].methods[0].inputs[0].options = PickerOptions{"korvell_table", {"c"}};
  catalog->providers[1].methods.push_back(method("act", {}, MethodKind::ProviderAction));
  catalog->providers[1].methods.push_back(method("list", {}, MethodKind::ListImport));
  ASSERT_TRUE(directory.install_builtin(catalog));

  const auto declared = provider_summary(directory, *directory.find_provider("declared"));
  EXPECT_EQ(declared.credential_text, "credential");
  ASSERT_EQ(declared.methods.size(), 2u);
  const auto& find = declared.methods[0];
  EXPECT_EQ(find.summary_line, "Finds a person v1.2 record.");
  EXPECT_EQ(find.kind_text, "enrich");
  EXPECT_TRUE(find.hooked);
  ASSERT_EQ(find.inputs.size(), 2u);
  EXPECT_EQ(find.inputs[0].one_of_groups, std::vector<std::size_t>{0});
  EXPECT_TRUE(find.inputs[0].dynamic);
  EXPECT_EQ(find.inputs[1].default_value, std::nullopt);
  // Listed but not named by the code: keys only.
  const auto& unknown = declared.methods[1];
  EXPECT_TRUE(unknown.inputs.empty());
  EXPECT_EQ(unknown.kind_text, "tables");
  EXPECT_FALSE(unknown.hooked);

  const auto own = provider_summary(directory, *directory.find_provider("korvell"));
  EXPECT_EQ(own.credential_text, "built_in");
  EXPECT_EQ(own.methods[0].kind_text, "tables");
  EXPECT_FALSE(own.methods[0].unavailable);
  EXPECT_EQ(own.methods[1].kind_text, "enrich");
  EXPECT_TRUE(own.methods[1].unavailable);
  EXPECT_EQ(own.methods[2].kind_text, "actions");
  EXPECT_EQ(own.methods[3].kind_text, "search");
}

}  // namespace
}  // namespace korvell::connector_kit
