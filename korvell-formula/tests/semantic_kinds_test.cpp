#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/semantic/semantic_kinds.hpp"

namespace korvell::formula {
namespace {

using S = model::FieldSemantic;
using model::FieldType;

model::FieldDef field(std::string id, std::string label, FieldType type = FieldType::Text{}) {
  return model::FieldDef{id, id, std::move(label), std::move(type)};
}

FieldType url_field(bool linkedin, bool domain_only) {
  FieldType::Url url;
  url.options.linkedin_canonical = linkedin;
  url.options.domain_only = domain_only;
  return url;
}

TEST(SemanticKindsTest, KindsOfFields) {
  struct Case {
    model::FieldDef field;
    std::optional<S> kind;
  };
  const std::vector<Case> cases = {
      {field("a", "Company LinkedIn", url_field(true, false)), S::CompanyLinkedinUrl},
      {field("a", "Company LinkedIn", url_field(false, true)), S::Domain},
      {field("a", "Company", url_field(false, false)), S::Url},
      {field("a", "Email", FieldType::Number{}), S::Email},
      {field("a", "Notes", FieldType::Number{}), std::nullopt},
      {field("a", "Headcount", FieldType::Number{}), S::Headcount},
      {field("a", "Email", FieldType::Formula{}), std::nullopt},
      {field("a", "Anything", FieldType::Email{}), S::Email},
      {field("a", "Country", FieldType::Boolean{}), S::Country},
      {field("a", "Seniority", FieldType::Json{}), S::Seniority},
      {field("a", "Country", FieldType::Text{}), S::Country},
  };
  for (const auto& c : cases) EXPECT_EQ(semantic_kind_of_field(c.field), c.kind) << c.field.label;

  const std::vector<model::FieldDef> table = {field("f1", "Email", FieldType::Formula{}), field("f2", "E-mail")};
  EXPECT_EQ(field_of_semantic_kind(table, S::Email), "f2");
  EXPECT_EQ(field_of_semantic_kind(table, S::City), std::nullopt);
}

TEST(SemanticKindsTest, SuggestedTiers) {
  const std::vector<model::FieldDef> only_email = {field("e", "Email"), field("w", "Website", url_field(false, false)),
                                                   field("c", "Company")};
  EXPECT_EQ(suggest_dedupe_tiers(only_email), (std::vector<DedupeTier>{{"e"}}));
  const std::vector<model::FieldDef> domain_table = {field("d", "Domain"), field("c", "Company"),
                                                     field("n", "Full Name"), field("l", "LinkedIn")};
  EXPECT_EQ(suggest_dedupe_tiers(domain_table), (std::vector<DedupeTier>{{"l"}, {"d", "n"}}));
  EXPECT_TRUE(suggest_dedupe_tiers(std::vector<model::FieldDef>{field("x", "Notes")}).empty());
}

TEST(SemanticKindsTest, KindsOfValues) {
  struct Case {
    std::string text;
    std::vector<S> kinds;
  };
  const std::vector<Case> cases = {
      {"jane@example.com", {S::Email}},
      {"https://www.linkedin.com/in/jane", {S::LinkedinUrl}},
      {"linkedin.com/company/acme", {S::CompanyLinkedinUrl}},
      {"WWW.EXAMPLE.COM/", {S::Domain}},
      {"https://example.com", {S::Url}},
      {"shop.example.com", {S::Url}},
      {"+1 415 555 0100", {S::Phone}},
      {"4155550100", {}},
      {"1234-5678-9012-3456", {}},
      {"Georgia", {S::State, S::Country}},
      {"France", {S::Country}},
      {"ny", {S::State}},
      {"Somewhere", {}},
      {"jane@example.com" + std::string(497, ' '), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(value_semantic_kinds(c.text), c.kinds) << c.text;
}

}  // namespace
}  // namespace korvell::formula
