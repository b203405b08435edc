#include <gtest/gtest.h>

#include <functional>

#include "connector_kit/waterfall_detection.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using O = OutcomeClass;
using C = ResultCapability;
using E = ProviderErrorClass;
using model::FieldDef;
using testing::enrichment_field;
using testing::formula_field;

using Step = testing::StepSpec;
using Build = testing::WaterfallSpec;
using testing::waterfall_fields;

std::vector<Step> numbered_steps(int n) {
  std::vector<Step> steps;
  for (int i = 1; i <= n; ++i) steps.push_back({"s" + std::to_string(i), i % 2 ? "finder_a" : "finder_b"});
  return steps;
}

FieldDef* find(std::vector<FieldDef>& fields, std::string_view id) {
  for (auto& f : fields) {
    if (f.id == id) return &f;
  }
  return nullptr;
}
model::EnrichmentConfig& config_of(std::vector<FieldDef>& fields, std::string_view id) {
  return *find(fields, id)->type.get_if<model::FieldType::Enrichment>()->config;
}
model::FormulaDefinition& formula_of(std::vector<FieldDef>& fields, std::string_view id) {
  return find(fields, id)->type.get_if<model::FieldType::Formula>()->definition;
}

class WaterfallDetection : public ::testing::Test {
 protected:
  void SetUp() override { testing::install_test_catalog(); }
};

TEST_F(WaterfallDetection, PatternsThatAreAndAreNotWaterfalls) {
  using Edit = std::function<void(std::vector<FieldDef>&)>;
  const Edit none = [](auto&) {};
  struct Case {
    std::string name;
    Build build;
    Edit edit;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"two steps", {{{"s1"}, {"s2", "finder_b"}}}, none, 1},
      {"eight steps", {numbered_steps(8)}, none, 1},
      {"one step", {numbered_steps(1)}, none, 0},
      {"nine steps", {numbered_steps(9)}, none, 0},
      {"several accepted classes",
       {{{"s1", "finder_a", "find_email", {O::Valid, O::CatchAll, O::Error}}, {"s2"}}},
       none,
       1},
      {"email validation", {{{"s1", "verifier", "verify"}, {"s2", "verifier", "verify"}}, C::EmailValidation}, none, 1},
      {"phone finder", {{{"s1", "finder_a", "find_phone"}, {"s2", "finder_b", "find_phone"}}, C::PhoneFinder}, none, 1},
      {"rate limits among the error terms",
       {numbered_steps(3), C::EmailFinder, {}, {E::ProviderResponseLost, E::RateLimited}},
       none,
       1},
      {"no error terms", {numbered_steps(3), C::EmailFinder, {}, {}}, none, 1},
      {"other error terms", {numbered_steps(2), C::EmailFinder, {}, {E::RateLimited}}, none, 0},
      {"waterfall condition", {numbered_steps(3), C::EmailFinder, "{name} != \"\""}, none, 1},
      {"space added to the merged formula",
       {numbered_steps(2)},
       [](auto& f) { formula_of(f, "merged").expression.insert(15, " "); },
       0},
      {"space added to a step condition",
       {numbered_steps(2)},
       [](auto& f) { config_of(f, "s2").run_condition->expression += " "; },
       0},
      {"later step without its condition",
       {numbered_steps(2)},
       [](auto& f) { config_of(f, "s2").run_condition.reset(); },
       0},
      {"first step with a condition the others lack",
       {numbered_steps(2)},
       [](auto& f) {
         config_of(f, "s1").run_condition = model::RecordPredicate{"{name} != \"\"", {}, {}};
       },
       0},
      {"condition lists mixed across steps",
       {numbered_steps(3)},
       [](auto& f) {
         auto other = waterfall_fields({numbered_steps(3), C::EmailFinder, {}, {}});
         config_of(f, "s3").run_condition = config_of(other, "s3").run_condition;
       },
       0},
      {"references in another order than the formula",
       {numbered_steps(2)},
       [](auto& f) {
         std::swap(formula_of(f, "merged").referenced_field_ids[0], formula_of(f, "merged").referenced_field_ids[1]);
       },
       0},
      {"classes outside candidate order",
       {{{"s1", "finder_a", "find_email", {O::CatchAll, O::Valid}}, {"s2"}}},
       none,
       0},
      {"class outside the capability's candidates", {{{"s1", "finder_a", "find_email", {O::Found}}, {"s2"}}}, none, 0},
      {"steps of different capabilities", {{{"s1"}, {"s2", "finder_a", "find_phone"}}}, none, 0},
      {"record steps",
       {{{"s1", "finder_a", "lookup", {O::Found}}, {"s2", "finder_a", "lookup", {O::Found}}}, C::Record},
       none,
       0},
      {"provider without code", {{{"s1"}, {"s2", "unhooked"}}}, none, 0},
      {"method without a declared result", {{{"s1"}, {"s2", "finder_a", "plain"}}}, none, 0},
      {"unknown provider", {{{"s1", "nobody"}, {"s2"}}}, none, 0},
      {"step that is not an enrichment column",
       {numbered_steps(2)},
       [](auto& f) { find(f, "s2")->type = model::FieldType::Text{}; },
       0},
      {"step that is missing", {numbered_steps(2)}, [](auto& f) { f.erase(f.begin() + 2); }, 0},
      {"merged column that is not a formula",
       {numbered_steps(2)},
       [](auto& f) { find(f, "merged")->type = model::FieldType::Text{}; },
       0},
  };
  for (const auto& c : cases) {
    auto fields = waterfall_fields(c.build);
    c.edit(fields);
    const auto found = detect_waterfalls(fields);
    ASSERT_EQ(found.size(), c.expected) << c.name;
    if (found.empty()) continue;
    EXPECT_EQ(found[0].merged_field_id, "merged") << c.name;
    std::vector<std::string> ids;
    std::vector<std::vector<O>> accepts;
    for (const auto& s : c.build.steps) {
      ids.push_back(s.id);
      accepts.push_back(s.accepts);
    }
    EXPECT_EQ(found[0].step_field_ids, ids) << c.name;
    EXPECT_EQ(found[0].step_accepts, accepts) << c.name;
    EXPECT_EQ(found[0].capability, c.build.capability) << c.name;
  }
}

TEST_F(WaterfallDetection, ValidOnlyIsAnEmailFinderAcceptingValidAlone) {
  struct Case {
    Build build;
    bool valid_only;
  };
  const Case cases[] = {
      {{{{"s1"}, {"s2"}}}, true},
      {{{{"s1"}, {"s2", "finder_a", "find_email", {O::Valid, O::CatchAll}}}}, false},
      {{{{"s1", "verifier", "verify"}, {"s2", "verifier", "verify"}}, C::EmailValidation}, false},
      {{{{"s1", "finder_a", "find_phone"}, {"s2", "finder_a", "find_phone"}}, C::PhoneFinder}, false},
  };
  for (const auto& c : cases) {
    const auto found = detect_waterfalls(waterfall_fields(c.build));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].valid_only, c.valid_only);
  }
}

TEST_F(WaterfallDetection, SeveralWaterfallsInTableOrder) {
  auto fields = waterfall_fields({{{"b1"}, {"b2"}}, C::EmailFinder, {}, {E::ProviderResponseLost}, "second"});
  auto first = waterfall_fields({{{"a1", "finder_a", "find_phone"}, {"a2", "finder_b", "find_phone"}},
                                 C::PhoneFinder,
                                 {},
                                 {E::ProviderResponseLost},
                                 "first"});
  // The phone waterfall's merged column comes first in the table.
  fields.insert(fields.begin(), first.begin() + 1, first.end());
  const auto found = detect_waterfalls(fields);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].merged_field_id, "first");
  EXPECT_EQ(found[0].capability, C::PhoneFinder);
  EXPECT_EQ(found[1].merged_field_id, "second");
  EXPECT_EQ(found[1].step_field_ids, (std::vector<std::string>{"b1", "b2"}));
}

TEST_F(WaterfallDetection, StepCapability) {
  const std::vector<FieldDef> fields = {
      enrichment_field("email", "finder_a", "find_email"), enrichment_field("verdict", "verifier", "verify"),
      enrichment_field("plain", "finder_a", "plain"),      enrichment_field("code", "unhooked", "x"),
      enrichment_field("other", "finder_b", "lookup"),     FieldDef{"text", "text", "Text", model::FieldType::Text{}},
  };
  struct Case {
    std::string id;
    std::optional<C> expected;
  };
  const Case cases[] = {{"email", C::EmailFinder}, {"verdict", C::EmailValidation}, {"plain", std::nullopt},
                        {"code", std::nullopt},    {"other", std::nullopt},         {"text", std::nullopt},
                        {"missing", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(step_capability(fields, c.id), c.expected) << c.id;
}

TEST_F(WaterfallDetection, CatalogueIsInstalledOnce) {
  EXPECT_EQ(install_builtin_catalog(std::make_shared<ConnectorCatalog>()).error(),
            model::ModelError::invalid_value("provider pack"));
  auto slow = std::make_shared<ConnectorCatalog>();
  slow->providers.emplace_back();
  slow->providers.back().id = "slow";
  slow->providers.back().request_timeout_ms = 300'001;
  EXPECT_EQ(install_builtin_catalog(slow).error(), model::ModelError::invalid_value("provider request timeout"));
  EXPECT_NE(provider_hooks_for("finder_a"), nullptr);
  EXPECT_EQ(provider_hooks_for("unhooked"), nullptr);
  EXPECT_EQ(provider_hooks_for("Finder_a"), nullptr);
}

}  // namespace
}  // namespace korvell::connector_kit
