#include "model/enrichment_config.hpp"

#include <gtest/gtest.h>

#include "platform/json/read.hpp"

namespace korvell::model {
namespace {

namespace json = platform::json;

EnrichmentConfig valid_config() {
  EnrichmentConfig c;
  c.provider_id = "acme";
  c.method_id = "find_email";
  c.input_map.emplace("domain", InputBinding{InputBinding::Field{"website"}});
  c.output_path = "/email";
  c.scope.first_n = {5, 50};
  return c;
}

CustomHttpMethodConfig custom_method() {
  CustomHttpMethodConfig m;
  m.method_id = "lookup";
  m.label = "Lookup";
  m.endpoint = "https://api.example.com/x";
  m.timeout_ms = 1000;
  m.rate_limit = {1, 1000};
  return m;
}

TEST(EnrichmentConfigCheck, FirstFaultInOrder) {
  const std::set<std::string, std::less<>> fields = {"website", "company"};
  using Edit = void (*)(EnrichmentConfig&);
  struct Case {
    const char* name;
    Edit edit;
    std::optional<std::string> subject;
  };
  const Case cases[] = {
      {"valid", [](EnrichmentConfig&) {}, std::nullopt},
      {"provider", [](EnrichmentConfig& c) { c.provider_id = "a-b"; }, "provider"},
      {"method before scope",
       [](EnrichmentConfig& c) {
         c.method_id = "";
         c.scope.first_n = {0, 0};
       },
       "method"},
      {"credential id", [](EnrichmentConfig& c) { c.credential_id = "k 1"; }, "credential"},
      {"managed credential",
       [](EnrichmentConfig& c) {
         c.credential_id = "k1";
         c.credential_source = CredentialSource::Managed;
       },
       "credential"},
      {"byok credential",
       [](EnrichmentConfig& c) {
         c.credential_id = "k1";
         c.credential_source = CredentialSource::Byok;
       },
       std::nullopt},
      {"scope n 0",
       [](EnrichmentConfig& c) {
         c.scope.first_n = {0, 5};
       },
       "enrichment scope"},
      {"scope n > cap",
       [](EnrichmentConfig& c) {
         c.scope.first_n = {6, 5};
       },
       "enrichment scope"},
      {"scope cap 100000",
       [](EnrichmentConfig& c) {
         c.scope.first_n = {1, 100'000};
       },
       std::nullopt},
      {"scope cap 100001",
       [](EnrichmentConfig& c) {
         c.scope.first_n = {1, 100'001};
       },
       "enrichment scope"},
      {"blank condition",
       [](EnrichmentConfig& c) {
         c.run_condition = RecordPredicate{" ", {}, {}};
       },
       "enrichment run condition"},
      {"web research member elsewhere",
       [](EnrichmentConfig& c) { c.kept.emplace("web_research", json::Value(json::Object{})); }, "web research config"},
      {"web research without member",
       [](EnrichmentConfig& c) {
         c.provider_id = "web_research";
         c.method_id = "research";
       },
       "web research config"},
      {"web research wrong method",
       [](EnrichmentConfig& c) {
         c.provider_id = "web_research";
         c.kept.emplace("web_research", json::Value(json::Object{}));
       },
       "web research config"},
      {"saved request by id", [](EnrichmentConfig& c) { c.provider_id = "custom_http"; }, std::nullopt},
      {"custom http on another provider", [](EnrichmentConfig& c) { c.custom_http = custom_method(); },
       "custom http config"},
      {"custom http checked",
       [](EnrichmentConfig& c) {
         c.provider_id = "custom_http";
         c.custom_http = custom_method();
         c.custom_http->timeout_ms = 1;
       },
       "custom http timeout"},
      {"input name", [](EnrichmentConfig& c) { c.input_map.emplace("", InputBinding{InputBinding::Field{"website"}}); },
       "enrichment input map"},
      {"input field", [](EnrichmentConfig& c) { c.input_map.emplace("x", InputBinding{InputBinding::Field{"nope"}}); },
       "enrichment source field"},
      {"output path", [](EnrichmentConfig& c) { c.output_path = "email"; }, "enrichment output path"},
      {"whole answer", [](EnrichmentConfig& c) { c.output_path = "/"; }, std::nullopt},
  };
  for (const auto& c : cases) {
    auto config = valid_config();
    c.edit(config);
    auto result = validate_enrichment_config(config, fields);
    if (c.subject) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), ModelError::invalid_value(*c.subject)) << c.name;
    } else {
      EXPECT_TRUE(result) << c.name << ": " << result.error().message();
    }
  }
}

TEST(EnrichmentConfigCheck, WebResearchColumn) {
  const std::set<std::string, std::less<>> fields = {"company"};
  auto config = valid_config();
  config.provider_id = "web_research";
  config.method_id = "research";
  config.input_map.clear();
  config.output_path = "/";
  config.kept.emplace("web_research",
                      *json::parse(R"({"prompt":"CEO of {company}","page":{"mode":"discover"},)"
                                   R"("model":{"provider":"managed","model":"m"},)"
                                   R"("output":{"type":"object","properties":{"ceo":{"type":"string"}}}})"));
  EXPECT_TRUE(validate_enrichment_config(config, fields));
  config.kept.insert_or_assign("web_research", *json::parse(R"({"prompt":1})"));
  auto refused = validate_enrichment_config(config, fields);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().get_if<ModelError::InvalidArgument>()->argument, "web_research");
}

}  // namespace
}  // namespace korvell::model
