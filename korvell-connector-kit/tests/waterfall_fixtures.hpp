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

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "formula/field_def.hpp"
#include "model/enrichment_config.hpp"

namespace korvell::connector_kit::testing {

class FakeConnector final : public DeclaredConnector {
 public:
  explicit FakeConnector(std::map<std::string, std::optional<ResultCapability>, std::less<>> methods) {
    for (auto& [method, capability] : methods) {
      results_.emplace(method, capability ? std::optional(DeclaredResult{*capability}) : std::nullopt);
    }
  }
  const DeclaredResult* declared_result(std::string_view method_id) const override {
    auto it = results_.find(method_id);
    return it == results_.end() || !it->second ? nullptr : &*it->second;
  }

 private:
  std::map<std::string, std::optional<DeclaredResult>, std::less<>> results_;
};

inline void install_test_catalog() {
  static const bool installed = [] {
    auto catalog = std::make_shared<ConnectorCatalog>();
    catalog->providers = {
        {std::nullopt, "finder_a"}, {std::nullopt, "finder_b"}, {std::nullopt, "verifier"}, {std::nullopt, "unhooked"}};
    catalog->hook_registry_builder = [] {
      using C = ResultCapability;
      return HookRegistry{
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

inline formula::FieldDef enrichment_field(std::string id, std::string provider, std::string method,
                                          std::optional<std::string> run_condition = std::nullopt) {
  model::EnrichmentConfig config;
  config.provider_id = std::move(provider);
  config.method_id = std::move(method);
  config.output_path = "/";
  if (run_condition) config.run_condition = model::RecordPredicate{*run_condition, {}, {}};
  return formula::FieldDef{id, id, id, model::FieldType::Enrichment{model::Indirect(std::move(config))}};
}

inline formula::FieldDef formula_field(std::string id, model::FormulaDefinition definition) {
  return formula::FieldDef{id, id, id, model::FieldType::Formula{std::move(definition)}};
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
inline std::vector<formula::FieldDef> waterfall_fields(const WaterfallSpec& spec) {
  std::vector<std::string> ids;
  std::vector<std::vector<OutcomeClass>> accepts;
  for (const auto& s : spec.steps) {
    ids.push_back(s.id);
    accepts.push_back(s.accepts);
  }
  const auto expressions = waterfall_step_expressions(ids, spec.capability, accepts);
  const auto conditions = combine_with_waterfall_condition(spec.waterfall_condition,
                                                           waterfall_step_conditions(ids, expressions, spec.errors));
  std::vector<formula::FieldDef> fields = {formula::FieldDef{"name", "name", "Name", model::FieldType::Text{}}};
  for (std::size_t i = 0; i < spec.steps.size(); ++i) {
    const auto& s = spec.steps[i];
    fields.push_back(enrichment_field(s.id, s.provider, s.method, conditions[i]));
  }
  fields.push_back(formula_field(spec.merged_id, merged_formula_definition(ids, spec.capability, accepts)));
  return fields;
}

}  // namespace korvell::connector_kit::testing
