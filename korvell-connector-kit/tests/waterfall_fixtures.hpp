// Test fixtures for waterfalls, shared by the test programs of the libraries
// that read them: a built-in catalogue of a few fake providers, installed
// once per test program, and the fields of a waterfall as the builder writes
// them. Provider ids and the capability of each method:
//   finder_a: find_email (email finder), find_phone (phone finder),
//             lookup (record), plain (no declared result)
//   finder_b: find_email (email finder), find_phone (phone finder)
//   verifier: verify (email validation)
// "unhooked" is a listed provider without code.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connector_kit/input_type.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/table_methods/table_methods.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "model/enrichment_config.hpp"
#include "model/field_def.hpp"

namespace korvell::connector_kit::testing {

// A declared provider for tests: the methods it names, their declared
// results, and a few answers of its own; every request building operation
// refuses, since no test here sends through it.
class FakeConnector final : public DeclaredConnector {
 public:
  FakeConnector() = default;
  explicit FakeConnector(std::map<std::string, std::optional<ResultCapability>, std::less<>> methods) {
    for (auto& [method, capability] : methods) {
      results_.emplace(method, capability ? std::optional(DeclaredResult{*capability, {}, {}}) : std::nullopt);
    }
  }

  std::string provider_id = "fake";
  std::vector<std::string> omissions;
  std::optional<std::string> refusal_message;

  ProviderIdentity provider_identity() const override { return {provider_id, true}; }
  std::vector<std::string> method_ids() const override {
    std::vector<std::string> ids;
    for (const auto& [method, result] : results_) ids.push_back(method);
    return ids;
  }
  model::ModelResult<void> build_request(std::string_view, const platform::json::Value&) const override {
    return unsupported();
  }
  model::ModelResult<platform::json::Value> effective_inputs(std::string_view, const platform::json::Value&,
                                                             const std::optional<std::string>&) const override {
    return std::unexpected(unsupported().error());
  }
  model::ModelResult<platform::json::Value> checked_inputs(std::string_view,
                                                           const platform::json::Value&) const override {
    return std::unexpected(unsupported().error());
  }
  model::ModelResult<void> test_connection(std::string_view, const ProviderHttp&) const override {
    return unsupported();
  }
  model::ModelResult<ProviderRequest> full_request(std::string_view, const platform::json::Value&) const override {
    return std::unexpected(unsupported().error());
  }
  model::ModelResult<platform::json::Value> result_from_answer(std::string_view, std::uint16_t,
                                                               const platform::json::Value& answer) const override {
    return answer;
  }
  model::ModelResult<platform::json::Value> checked_result_from_answer(std::string_view, std::uint16_t,
                                                                       const platform::json::Value& answer,
                                                                       const platform::json::Value&) const override {
    return answer;
  }
  std::vector<std::string> stored_omissions() const override { return omissions; }
  const DeclaredResult* result_contract(std::string_view method_id) const override {
    auto it = results_.find(method_id);
    return it == results_.end() || !it->second ? nullptr : &*it->second;
  }
  bool answer_outcome(std::string_view, const platform::json::Value& record) const override { return record.is_null(); }
  model::ModelResult<NextPage> next_page_token(Pagination, const ListPageToken&,
                                               const platform::json::Value&) const override {
    return EndOfList{};
  }
  ProviderErrorClass declared_error_class(std::optional<std::uint16_t> status,
                                          const platform::json::Value*) const override {
    return error_class_for_status(status);
  }
  bool method_removed(std::string_view) const override { return false; }
  std::optional<std::string> error_message_from_answer(std::uint16_t, const platform::json::Value&) const override {
    return refusal_message;
  }

 private:
  static model::ModelResult<void> unsupported() {
    return std::unexpected(model::ModelError::invalid_value("integration method"));
  }
  std::map<std::string, std::optional<DeclaredResult>, std::less<>> results_;
};

// Variables "{{" ... "}}" with the fallback "|", spintax "{" ... "}" with "|".
inline TemplateSyntax sequencer_syntax() {
  return TemplateSyntax{"{{", "}}", false, U'|', SpintaxSyntax{"{", "}", U'|'}};
}

inline CatalogInput catalog_input(std::string key, std::optional<std::string> format = std::nullopt,
                                  std::vector<CatalogInput> children = {}) {
  CatalogInput input;
  input.key = std::move(key);
  input.format = std::move(format);
  input.item_properties = std::move(children);
  return input;
}

// "sequencer": one method of each kind; create_campaign takes templated
// steps, add_lead names a campaign from the provider's listed campaigns.
inline CatalogProvider sequencer_provider() {
  CatalogProvider provider;
  provider.id = "sequencer";
  provider.display_name = "Sequencer";
  const auto method = [](std::string id, MethodKind kind, std::vector<CatalogInput> inputs) {
    CatalogMethod m;
    m.id = std::move(id);
    m.label = m.id;
    m.kind = kind;
    m.inputs = std::move(inputs);
    return m;
  };
  CatalogInput campaign = catalog_input("campaign_id");
  campaign.object_name = "campaigns";
  CatalogInput tag = catalog_input("tag_id");
  tag.object_name = "tags";
  provider.methods = {
      method(
          "create_campaign", MethodKind::ProviderAction,
          {catalog_input("subject", "email_template"),
           catalog_input("steps", std::nullopt,
                         {catalog_input("subject", "email_template"), catalog_input("email_body", "email_template")}),
           catalog_input("settings", std::nullopt, {catalog_input("signature", "email_template")})}),
      method("add_lead", MethodKind::RowAction, {campaign, tag}),
      method("list_campaigns", MethodKind::ListImport, {}),
      method("find_person", MethodKind::RowEnrich, {}),
  };
  return provider;
}

// "acme": lookup (a required company_domain accepting row values, literals
// and templates; country; payload object; headers as a name/value list; an
// output schema), person (one of first and last name, or a LinkedIn URL) and
// bulk (a list import).
inline CatalogProvider acme_provider() {
  const auto input = [](std::string key, InputType type, bool required) {
    CatalogInput in = catalog_input(std::move(key));
    in.value_kind = static_cast<std::uint8_t>(type);
    in.required = required;
    in.accepts_row_value = true;
    in.accepts_constant = true;
    in.accepts_template = true;
    return in;
  };
  CatalogProvider provider;
  provider.id = "acme";
  provider.display_name = "Acme";
  CatalogMethod lookup;
  lookup.id = "lookup";
  lookup.label = "Look up company";
  CatalogInput headers = input("headers", InputType::Array, false);
  headers.item_properties = {input("name", InputType::String, true), input("value", InputType::String, true)};
  CatalogInput country = input("country", InputType::Enum, false);
  country.choices = {"de", "fr"};
  country.accepts_row_value = false;
  lookup.inputs = {input("company_domain", InputType::Domain, true), country,
                   input("payload", InputType::Object, false), headers,
                   input("schema", InputType::OutputSchema, false)};
  CatalogMethod person;
  person.id = "person";
  person.inputs = {input("first_name", InputType::String, false), input("last_name", InputType::String, false),
                   input("linkedin_url", InputType::Url, false)};
  person.one_of = {{"first_name", "last_name"}, {"linkedin_url"}};
  CatalogMethod bulk;
  bulk.id = "bulk";
  bulk.kind = MethodKind::ListImport;
  provider.methods = {lookup, person, bulk};
  return provider;
}

// Providers that the waterfall method table names, with the inputs their
// step methods require: leadmagic (email_finder, mobile_finder,
// email_validation), findymail (email_finder, phone_finder), icypeas
// (email_finder).
inline std::vector<CatalogProvider> step_providers() {
  const auto method = [](std::string id, std::vector<std::pair<std::string, bool>> inputs) {
    CatalogMethod m;
    m.id = std::move(id);
    for (auto& [key, required] : inputs) {
      CatalogInput in = catalog_input(std::move(key));
      in.required = required;
      in.accepts_row_value = true;
      m.inputs.push_back(std::move(in));
    }
    return m;
  };
  const auto provider = [](std::string id, std::string name, std::vector<CatalogMethod> methods) {
    CatalogProvider p;
    p.id = std::move(id);
    p.display_name = std::move(name);
    p.methods = std::move(methods);
    return p;
  };
  return {
      provider("leadmagic", "LeadMagic",
               {method("email_finder", {{"first_name", true}, {"last_name", true}, {"domain", true}}),
                method("mobile_finder", {{"profile_url", false}, {"work_email", false}}),
                method("email_validation", {{"email", true}})}),
      provider("findymail", "Findymail",
               {method("email_finder", {{"name", true}, {"domain", true}}),
                method("phone_finder", {{"linkedin_url", true}})}),
      provider("icypeas", "Icypeas",
               {method("email_finder", {{"firstname", true}, {"lastname", true}, {"domain_or_company", true}})}),
  };
}

inline void install_test_catalog() {
  static const bool installed = [] {
    auto catalog = std::make_shared<ConnectorCatalog>();
    for (const char* id : {"finder_a", "finder_b", "verifier", "unhooked"}) {
      CatalogProvider provider;
      provider.id = id;
      if (provider.id == "finder_b") {
        provider.display_name = "Finder B";
        CatalogMethod method;
        method.id = "find_email";
        method.label = "Find email";
        provider.methods.push_back(std::move(method));
      }
      catalog->providers.push_back(std::move(provider));
    }
    catalog->providers.push_back(sequencer_provider());
    catalog->providers.push_back(acme_provider());
    for (auto& provider : step_providers()) catalog->providers.push_back(std::move(provider));
    catalog->providers.push_back(table_method_provider());
    for (const auto& method : catalog->providers.back().methods)
      catalog->method_pairs.emplace_back("korvell", method.id);
    catalog->input_key_renames = {{"acme", "lookup", "domain", "company_domain"},
                                  {"acme", "lookup", "website", "company_domain"}};
    {
      CatalogProvider custom;
      custom.id = "custom_http";
      CatalogMethod request;
      request.id = "request";
      custom.methods.push_back(std::move(request));
      catalog->providers.push_back(std::move(custom));  // stays last, as in the real catalogue
    }
    catalog->object_lists.push_back(
        CatalogObjectList{"sequencer", "campaigns", "list_campaigns", "/data", "/id", "/name", false});
    catalog->sequencer_profiles.push_back(SequencerProfile{"sequencer", sequencer_syntax()});
    catalog->hook_registry_builder = [] {
      using C = ResultCapability;
      return HookRegistry{
          {"leadmagic", std::make_shared<FakeConnector>(std::map<std::string, std::optional<C>, std::less<>>{
                            {"email_finder", C::EmailFinder},
                            {"mobile_finder", C::PhoneFinder},
                            {"email_validation", C::EmailValidation}})},
          {"findymail", std::make_shared<FakeConnector>(std::map<std::string, std::optional<C>, std::less<>>{
                            {"email_finder", C::EmailFinder}, {"phone_finder", C::PhoneFinder}})},
          {"icypeas", std::make_shared<FakeConnector>(
                          std::map<std::string, std::optional<C>, std::less<>>{{"email_finder", C::EmailFinder}})},
          {"acme", std::make_shared<FakeConnector>(std::map<std::string, std::optional<C>, std::less<>>{
                       {"lookup", C::Record}, {"person", C::Record}, {"bulk", C::ListImport}})},
          {"verifier", std::make_shared<FakeConnector>(
                           std::map<std::string, std::optional<C>, std::less<>>{{"verify", C::EmailValidation}})},
          {"finder_b", std::make_shared<FakeConnector>(std::map<std::string, std::optional<C>, std::less<>>{
                           {"find_email", C::EmailFinder}, {"find_phone", C::PhoneFinder}})},
          {"finder_a", std::make_shared<FakeConnector>(
                           std::map<std::string, std::optional<C>, std::less<>>{{"find_email", C::EmailFinder},
                                                                                {"find_phone", C::PhoneFinder},
                                                                                {"lookup", C::Record},
                                                                                {"plain", std::nullopt}})},
      };
    };
    return install_builtin_catalog(catalog).has_value();
  }();
  ASSERT_TRUE(installed);
}

inline model::FieldDef enrichment_field(std::string id, std::string provider, std::string method,
                                        std::optional<std::string> run_condition = std::nullopt) {
  model::EnrichmentConfig config;
  config.provider_id = std::move(provider);
  config.method_id = std::move(method);
  config.output_path = "/";
  if (run_condition) config.run_condition = model::RecordPredicate{*run_condition, {}, {}};
  return model::FieldDef{id, id, id, model::FieldType::Enrichment{model::Indirect(std::move(config))}};
}

inline model::FieldDef formula_field(std::string id, model::FormulaDefinition definition) {
  return model::FieldDef{id, id, id, model::FieldType::Formula{std::move(definition)}};
}

struct StepSpec {
  std::string id;
  std::string provider = "finder_a";
  std::string method = "find_email";
  std::vector<OutcomeClass> accepts = {OutcomeClass::Valid};
};

struct WaterfallSpec {
  std::vector<StepSpec> steps;
  ResultCapability capability = ResultCapability::EmailFinder;
  std::optional<std::string> waterfall_condition;
  std::vector<ProviderErrorClass> errors = {ProviderErrorClass::ProviderResponseLost};
  std::string merged_id = "merged";
};

// An ordinary text column "name", the step columns with their run
// conditions, then the merged column.
inline std::vector<model::FieldDef> waterfall_fields(const WaterfallSpec& spec) {
  std::vector<std::string> ids;
  std::vector<std::vector<OutcomeClass>> accepts;
  for (const auto& s : spec.steps) {
    ids.push_back(s.id);
    accepts.push_back(s.accepts);
  }
  const auto expressions = waterfall_step_expressions(ids, spec.capability, accepts);
  const auto conditions = combine_with_waterfall_condition(spec.waterfall_condition,
                                                           waterfall_step_conditions(ids, expressions, spec.errors));
  std::vector<model::FieldDef> fields = {model::FieldDef{"name", "name", "Name", model::FieldType::Text{}}};
  for (std::size_t i = 0; i < spec.steps.size(); ++i) {
    const auto& s = spec.steps[i];
    fields.push_back(enrichment_field(s.id, s.provider, s.method, conditions[i]));
  }
  fields.push_back(formula_field(spec.merged_id, merged_formula_definition(ids, spec.capability, accepts)));
  return fields;
}

}  // namespace korvell::connector_kit::testing
