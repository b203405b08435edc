#include <gtest/gtest.h>

#include "connector_kit/enrichment_config_checks.hpp"
#include "platform/json/read.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using model::FieldDef;
using model::InputBinding;
using model::ModelError;

InputBinding field(std::string id) { return InputBinding{InputBinding::Field{std::move(id)}}; }
InputBinding templ(std::string text) { return InputBinding{InputBinding::Template{std::move(text)}}; }
InputBinding literal(std::string_view text) {
  auto v = platform::json::parse(text);
  EXPECT_TRUE(v) << text;
  return InputBinding{InputBinding::Value{*v}};
}

model::EnrichmentConfig config_for(std::string provider, std::string method, model::InputMap inputs) {
  model::EnrichmentConfig config;
  config.provider_id = std::move(provider);
  config.method_id = std::move(method);
  config.input_map = std::move(inputs);
  config.output_path = "/";
  config.scope.first_n = {10, 100};
  return config;
}

class EnrichmentConfigChecks : public ::testing::Test {
 protected:
  void SetUp() override { testing::install_test_catalog(); }
  std::vector<FieldDef> fields = {
      FieldDef{"f1", "company", "Company", model::FieldType::Text{}},
      FieldDef{"f2", "company_name", "Company name", model::FieldType::Text{}},
      FieldDef{"f3", "first", "First", model::FieldType::Text{}},
  };
  model::ModelResult<model::EnrichmentConfig> check(model::EnrichmentConfig config) {
    return check_custom_http_config(std::move(config), fields);
  }
};

TEST_F(EnrichmentConfigChecks, NormalisesNamesTemplatesAndKeys) {
  auto result = check(config_for(
      "acme", "lookup",
      {{"domain", field("Company")}, {"country", literal(R"("de")")}, {"payload", literal(R"({"q":"{x}"})")}}));
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->input_map.at("company_domain"), field("f1"));
  EXPECT_FALSE(result->input_map.contains("domain"));
  EXPECT_TRUE(result->input_map.contains("payload"));  // checked apart, returned whole

  // Two keys renamed onto one: the one whose old key sorts last stays.
  auto renamed = check(config_for("acme", "lookup", {{"domain", field("f1")}, {"website", field("f3")}}));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->input_map.at("company_domain"), field("f3"));

  struct Case {
    std::string written;
    std::string expected;
  };
  const Case templates[] = {
      {"Hi { Company name ! }", "Hi {f2!}"},
      {"{Company/domain}", "{f1/domain}"},
      {"{Company \u2192 /domain}!", "{f1/domain}!"},
      {"{company}", "{f1}"},
  };
  for (const auto& c : templates) {
    auto out = check(config_for("acme", "lookup", {{"company_domain", templ(c.written)}}));
    ASSERT_TRUE(out) << c.written << ": " << out.error().message();
    EXPECT_EQ(out->input_map.at("company_domain"), templ(c.expected)) << c.written;
  }
  // A field labelled exactly "Company/domain" wins over the path reading.
  fields.push_back(FieldDef{"f4", "cd", "Company/domain", model::FieldType::Text{}});
  EXPECT_EQ(check(config_for("acme", "lookup", {{"company_domain", templ("{Company/domain}")}}))
                ->input_map.at("company_domain"),
            templ("{f4}"));
}

TEST_F(EnrichmentConfigChecks, RefusalsInOrder) {
  struct Case {
    const char* what;
    model::EnrichmentConfig config;
    ModelError expected;
  };
  const auto arg = [](std::string key, std::string code) { return ModelError(ModelError::InvalidArgument{key, code}); };
  std::vector<Case> cases = {
      {"unknown input", config_for("acme", "lookup", {{"company_domain", field("f1")}, {"zip", field("f1")}}),
       arg("inputs.zip", "unknown_input")},
      {"missing required", config_for("acme", "lookup", {{"country", literal(R"("de")")}}),
       arg("inputs.company_domain", "missing_required")},
      {"wrong enum", config_for("acme", "lookup", {{"company_domain", field("f1")}, {"country", literal(R"("xx")")}}),
       arg("inputs.country", "wrong_type")},
      {"row value where only literals go",
       config_for("acme", "lookup", {{"company_domain", field("f1")}, {"country", field("f1")}}),
       arg("inputs.country", "constant_not_allowed")},
      {"unresolved name", config_for("acme", "lookup", {{"company_domain", field("Nope")}}),
       ModelError::UnresolvedName{"Nope", {"Company", "Company name", "First"}}},
      {"unresolved template", config_for("acme", "lookup", {{"company_domain", templ("{Nope}")}}),
       ModelError::invalid_formula("no field is named \"Nope\"")},
      {"broken template", config_for("acme", "lookup", {{"company_domain", templ("{Company")}}),
       ModelError::invalid_value("enrichment input template")},
      {"list import method", config_for("acme", "bulk", {}), ModelError::invalid_value("integration method")},
      {"no such method", config_for("acme", "nope", {}), ModelError::invalid_value("integration method")},
      {"unknown provider", config_for("nobody", "x", {}), ModelError::invalid_value("method")},
      {"one-of groups", config_for("acme", "person", {{"first_name", field("f3")}}),
       arg("inputs", "missing_one_of: map one complete group: first_name + last_name | linkedin_url")},
      {"output schema", config_for("acme", "lookup", {{"company_domain", field("f1")}, {"schema", literal("[]")}}),
       arg("inputs.schema", "wrong_type")},
  };
  auto credentialed = config_for("korvell", "find_rows", {});
  credentialed.credential_source = model::CredentialSource::Byok;
  cases.push_back(
      {"credential on a built-in method", credentialed, ModelError::invalid_value("credential_not_applicable")});
  for (const auto& c : cases) {
    const auto result = check(c.config);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.expected) << c.what << ": " << result.error().message();
  }
  const auto person = check(config_for("acme", "person", {{"linkedin_url", field("f1")}}));
  EXPECT_TRUE(person) << person.error().message() << " " << person.error().kind_name();
}

TEST_F(EnrichmentConfigChecks, StructuredLiteralsAndListEntries) {
  const auto payload_of = [](std::size_t bytes) {
    // {"q":"xxx"} is 8 bytes plus the text.
    return literal(R"({"q":")" + std::string(bytes - 8, 'x') + R"("})");
  };
  EXPECT_TRUE(check(config_for("acme", "lookup", {{"company_domain", field("f1")}, {"payload", payload_of(16384)}})));
  EXPECT_EQ(
      check(config_for("acme", "lookup", {{"company_domain", field("f1")}, {"payload", payload_of(16385)}})).error(),
      ModelError(ModelError::InvalidArgument{std::string("inputs.payload"), "too_large"}));
  // A long text literal is not measured here (the column check has its own limits).
  const auto long_text =
      check(config_for("acme", "lookup", {{"company_domain", literal("\"" + std::string(20000, 'd') + "\"")}}));
  EXPECT_TRUE(long_text || long_text.error().kind() != ModelError::Kind::InvalidArgument);

  const std::string name80(80, 'n');
  EXPECT_TRUE(
      check(config_for("acme", "lookup", {{"company_domain", field("f1")}, {"headers." + name80, field("f1")}})));
  for (const std::string& entry : {std::string(81, 'n'), std::string("a\tb"), std::string("  ")}) {
    EXPECT_EQ(check(config_for("acme", "lookup", {{"company_domain", field("f1")}, {"headers." + entry, field("f1")}}))
                  .error(),
              ModelError(ModelError::InvalidArgument{"inputs.headers." + entry, "unknown_input"}))
        << entry;
  }
}

TEST_F(EnrichmentConfigChecks, CustomHttpColumns) {
  auto config = config_for("custom_http", "", {});
  config.output_path = "/http_status";
  EXPECT_EQ(check(config).error(), ModelError::invalid_value("custom http config"));
  model::CustomHttpMethodConfig custom;
  custom.label = "Lookup";
  custom.endpoint = "https://api.example.com/v1/lookup";
  custom.timeout_ms = 10000;
  custom.rate_limit = {1, 1000};
  custom.bindings = {model::Binding{model::BindingLocation::Query, "q", {model::BindingSource::Column{"f1"}}, false}};
  config.custom_http = custom;
  auto saved = check(config);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(saved->method_id.size(), 35u);
  EXPECT_TRUE(saved->method_id.starts_with("ch_"));
  EXPECT_EQ(saved->custom_http->method_id, saved->method_id);

  auto secret = config;
  secret.custom_http->bindings.push_back(
      model::Binding{model::BindingLocation::Header, "X-Api-Key", {model::BindingSource::Literal{"abc"}}, false});
  EXPECT_EQ(check(secret).error(), ModelError::invalid_value("literal credential; put keys in the API key field"));
  auto bearer = config;
  bearer.custom_http->bindings.push_back(
      model::Binding{model::BindingLocation::Header, "X-Auth", {model::BindingSource::Literal{"Bearer abc"}}, false});
  EXPECT_EQ(check(bearer).error(), ModelError::invalid_value("literal credential; put keys in the API key field"));
}

TEST_F(EnrichmentConfigChecks, CatalogueServices) {
  EXPECT_TRUE(require_catalog_method("acme", "lookup"));
  EXPECT_TRUE(require_catalog_method("korvell", "send_row"));
  EXPECT_EQ(require_catalog_method("sequencer", "list_campaigns").error(),
            ModelError::invalid_value("integration method"));
  EXPECT_EQ(require_catalog_method("sequencer", "create_campaign").error(),
            ModelError::invalid_value("integration method"));
  EXPECT_EQ(method_input_label("acme", "person", "linkedin_url"), "LinkedIn URL");
  EXPECT_EQ(method_input_label("acme", "person", "other_key"), "other_key");
}

}  // namespace
}  // namespace korvell::connector_kit
