#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>
#include "platform/json/read.hpp"

#include "formula/enrichment_checks.hpp"

namespace korvell::formula {
namespace {

model::EnrichmentConfig ordinary() {
  model::EnrichmentConfig c;
  c.provider_id = "people_data";
  c.method_id = "find_person";
  c.input_map["email"] = {model::InputBinding::Field{"email"}};
  c.output_path = "/person/name";
  c.scope.first_n = {10, 100};
  return c;
}

model::EnrichmentConfig custom_http() {
  model::EnrichmentConfig c;
  c.provider_id = std::string(model::kCustomHttpProviderId);
  c.method_id = "lookup_1";
  c.output_path = "/http_status";
  c.scope.first_n = {1, 1};
  model::CustomHttpMethodConfig method;
  method.method_id = "lookup_1";
  method.label = "Lookup";
  method.endpoint = "https://api.example.com/v1/lookup";
  method.timeout_ms = 10000;
  method.rate_limit = {10, 1000};
  method.bindings.push_back({model::BindingLocation::Query, "q", {model::BindingSource::Column{"email"}}, false});
  c.custom_http = method;
  return c;
}

platform::json::Value research_member(std::string_view text) {
  auto value = platform::json::parse(text);
  EXPECT_TRUE(value.has_value());
  return value ? *value : platform::json::Value();
}

model::EnrichmentConfig web_research() {
  model::EnrichmentConfig c;
  c.provider_id = std::string(model::kWebResearchProviderId);
  c.method_id = std::string(model::kWebResearchMethodId);
  c.output_path = "/answer";
  c.scope.first_n = {1, 10};
  c.kept[std::string(model::kWebResearchMember)] = research_member(
      R"({"prompt":"Find {name}","page":{"mode":"discover"},"model":{"provider":"managed","model":"m1"},)"
      R"("output":{"type":"object","properties":{"a":{"type":"string"}}}})");
  return c;
}

TEST(EnrichmentConfigCheckTest, FirstFaultInOrder) {
  using Mutate = std::function<void(model::EnrichmentConfig&)>;
  struct Case {
    std::string name;
    model::EnrichmentConfig (*base)();
    Mutate mutate;
    std::string error;  // empty: valid
  };
  const std::vector<Case> cases = {
      {"ordinary", ordinary, [](auto&) {}, ""},
      {"provider of 129 bytes", ordinary, [](auto& c) { c.provider_id = std::string(129, 'p'); }, "invalid provider"},
      {"provider with a dash", ordinary, [](auto& c) { c.provider_id = "people-data"; }, "invalid provider"},
      {"provider non-ASCII", ordinary, [](auto& c) { c.provider_id = "pé"; }, "invalid provider"},
      {"empty method", ordinary, [](auto& c) { c.method_id = ""; }, "invalid method"},
      {"managed credential", ordinary,
       [](auto& c) {
         c.credential_id = "cred_1";
         c.credential_source = model::CredentialSource::Managed;
       },
       "invalid credential"},
      {"byok credential", ordinary,
       [](auto& c) {
         c.credential_id = "cred_1";
         c.credential_source = model::CredentialSource::Byok;
       },
       ""},
      {"credential without source", ordinary, [](auto& c) { c.credential_id = "cred_1"; }, ""},
      {"blank output path", ordinary, [](auto& c) { c.output_path = "  "; }, "invalid enrichment output path"},
      {"cap 100000", ordinary,
       [](auto& c) {
         c.scope.first_n = {100000, 100000};
       },
       ""},
      {"cap 100001", ordinary,
       [](auto& c) {
         c.scope.first_n = {1, 100001};
       },
       "invalid enrichment scope"},
      {"n 0", ordinary,
       [](auto& c) {
         c.scope.first_n = {0, 10};
       },
       "invalid enrichment scope"},
      {"n above cap", ordinary,
       [](auto& c) {
         c.scope.first_n = {11, 10};
       },
       "invalid enrichment scope"},
      {"condition on a missing field before provider rules", ordinary,
       [](auto& c) {
         c.run_condition = model::RecordPredicate{"{ghost} > 1", {}, {}};
         c.input_map.clear();
       },
       "invalid enrichment run condition"},
      {"boolean condition", ordinary,
       [](auto& c) {
         c.run_condition = model::RecordPredicate{"{email} == \"x\"", {}, {}};
       },
       ""},
      {"web research member on an ordinary provider", ordinary,
       [](auto& c) { c.input_map["web_research"] = {model::InputBinding::Field{"email"}}; },
       "invalid web research config"},
      {"custom http on an ordinary provider", ordinary, [](auto& c) { c.custom_http = custom_http().custom_http; },
       "invalid custom http config"},
      {"empty input map", ordinary, [](auto& c) { c.input_map.clear(); }, "invalid enrichment input map"},
      {"blank input key", ordinary, [](auto& c) { c.input_map[" "] = {model::InputBinding::Field{"email"}}; },
       "invalid enrichment input map"},
      {"required key missing", ordinary, [](auto& c) { c.input_map["other"] = {model::InputBinding::Field{"email"}}; },
       ""},
      {"web research", web_research, [](auto&) {}, ""},
      {"web research other method", web_research, [](auto& c) { c.method_id = "search"; },
       "invalid web research config"},
      {"web research with credential", web_research, [](auto& c) { c.credential_id = "cred_1"; },
       "invalid web research config"},
      {"web research without its member", web_research, [](auto& c) { c.kept.clear(); }, "invalid web research config"},
      {"web research member that does not read", web_research,
       [](auto& c) { c.kept[std::string(model::kWebResearchMember)] = research_member(R"({"prompt":"Find {name}"})"); },
       "invalid tool argument"},
      {"web research prompt reads a missing field", web_research,
       [](auto& c) {
         c.kept[std::string(model::kWebResearchMember)] = research_member(
             R"({"prompt":"Find {ghost}","page":{"mode":"discover"},"model":{"provider":"managed","model":"m1"},)"
             R"("output":{"type":"object","properties":{"a":{"type":"string"}}}})");
       },
       "invalid enrichment source field"},
      {"custom http", custom_http, [](auto&) {}, ""},
      {"custom http without method", custom_http, [](auto& c) { c.custom_http.reset(); }, "invalid custom http config"},
      {"custom http other output path", custom_http, [](auto& c) { c.output_path = "/body"; },
       "invalid enrichment output path"},
      {"custom http reads a missing column", custom_http,
       [](auto& c) { c.custom_http->bindings[0].source = {model::BindingSource::Column{"ghost"}}; },
       "invalid enrichment source field"},
      {"custom http method id differs", custom_http, [](auto& c) { c.method_id = "lookup_2"; },
       "invalid custom http config"},
  };
  const FieldIdSet fields{"email", "name"};
  const FieldIdSet required{"email"};
  for (const auto& c : cases) {
    model::EnrichmentConfig config = c.base();
    c.mutate(config);
    auto result = validate_enrichment_config(config, fields, required);
    EXPECT_EQ(result ? std::string() : result.error().message(), c.error) << c.name;
  }
  auto missing_key = ordinary();
  missing_key.input_map.clear();
  missing_key.input_map["domain"] = {model::InputBinding::Field{"email"}};
  auto result = validate_enrichment_config(missing_key, fields, required);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "invalid enrichment input map");
}

}  // namespace
}  // namespace korvell::formula
