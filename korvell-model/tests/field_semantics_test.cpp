#include <gtest/gtest.h>

#include "model/field_semantics/matcher.hpp"
#include "model/field_semantics/mod.hpp"

namespace korvell::model {
namespace {

using S = FieldSemantic;

TEST(FieldSemantics, MatchKeysAndWords) {
  EXPECT_EQ(normalize_match_key(" \xC3\x9Cn\xC3\xAF"
                                "code Na\xC3\xAFve "),
            "\xC3\xBCn\xC3\xAF"
            "codena\xC3\xAFve");
  EXPECT_EQ(normalize_match_key("---"), "");
  EXPECT_EQ(normalize_match_key("Company LinkedIn URL"), "companylinkedinurl");
  EXPECT_EQ(normalize_match_key("E-mail #1"), "email1");
  struct Case {
    std::string_view text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"firstName", {"first", "name"}},
      {"HTTPServer", {"httpserver"}},
      {"address2Line", {"address2", "line"}},
      {"linkedin_url", {"linkedin", "url"}},
      {"URLPath", {"urlpath"}},
      {"pageURL", {"page", "url"}},
      {"zip_code", {"zip", "code"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_name_words(c.text), c.words) << c.text;
}

TEST(FieldSemantics, MatchAndGuess) {
  struct Case {
    std::string_view name;
    std::optional<S> match;
    std::optional<S> guess;
  };
  const Case cases[] = {
      {"Work Email", S::Email, S::Email},           {"Primary Contact Email Address", S::Email, S::Email},
      {"Product Name", std::nullopt, std::nullopt}, {"Name", S::PersonName, S::PersonName},
      {"Company Size", S::Headcount, S::Headcount}, {"Shoe Size", std::nullopt, std::nullopt},
      {"size", S::Headcount, S::Headcount},         {"Display Name", std::nullopt, std::nullopt},
      {"Page URL", std::nullopt, std::nullopt},     {"Team Lead Name", S::PersonName, S::PersonName},
      {"LinkedIn", S::LinkedinUrl, S::LinkedinUrl}, {"Company (website)", S::Url, S::Url},
      {"Zip Code US", std::nullopt, S::Zip},        {"Email Address (Work)", std::nullopt, S::Email},
      {"Pa\xC3\xADs", S::Country, S::Country},      {"Empresa", S::CompanyName, S::CompanyName},
      {"firstName", S::FirstName, S::FirstName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_field_semantic(c.name), c.match) << c.name;
    EXPECT_EQ(guess_field_semantic(c.name), c.guess) << c.name;
  }
}

std::vector<std::pair<std::string, double>> scored(const SemanticFieldMatches& m) {
  std::vector<std::pair<std::string, double>> out;
  if (const auto* one = std::get_if<SemanticFieldMatches::Matched>(&m.result))
    out.emplace_back(one->match.field_id, one->match.score);
  if (const auto* many = std::get_if<SemanticFieldMatches::Candidates>(&m.result)) {
    for (const auto& c : many->matches) out.emplace_back(c.field_id, c.score);
  }
  return out;
}

TEST(FieldSemantics, ScoringAndOutcome) {
  auto same = semantic_field_matches("company_domain", {{"f1", "Company Domain", std::nullopt}});
  ASSERT_TRUE(std::holds_alternative<SemanticFieldMatches::Matched>(same.result));
  EXPECT_EQ(std::get<SemanticFieldMatches::Matched>(same.result).match,
            (FieldMatch{"f1", "Company Domain", "same name", 1.0}));

  auto related = semantic_field_matches("Company Domain", {{"w", "Website", S::Url}});
  EXPECT_EQ(std::get<SemanticFieldMatches::Matched>(related.result).match,
            (FieldMatch{"w", "Website", "\"Company Domain\" means domain; this field holds url", 0.72}));

  auto split =
      semantic_field_matches("Full Name", {{"f", "First Name", S::FirstName}, {"l", "Last Name", S::LastName}});
  const auto* candidates = std::get_if<SemanticFieldMatches::Candidates>(&split.result);
  ASSERT_NE(candidates, nullptr);
  ASSERT_EQ(candidates->matches.size(), 2u);
  EXPECT_EQ(candidates->matches[0],
            (FieldMatch{"l", "Last Name", "person name is split into parts; this field holds the last name", 0.6}));
  EXPECT_EQ(candidates->matches[1].field_id, "f");

  auto phone = semantic_field_matches("Work Phone", {{"p", "Phone", S::Phone}});
  EXPECT_EQ(std::get<SemanticFieldMatches::Matched>(phone.result).match.score, 0.85);

  auto company = semantic_field_matches("Company", {{"c", "Company ID", std::nullopt}});
  const auto* company_candidates = std::get_if<SemanticFieldMatches::Candidates>(&company.result);
  ASSERT_NE(company_candidates, nullptr);
  EXPECT_EQ(company_candidates->matches[0], (FieldMatch{"c", "Company ID", "shares the word \"company\"", 0.4}));

  // Gaps of 0.13 and 0.15 between the best two.
  auto close = semantic_field_matches("Website", {{"a", "Site", S::Url}, {"b", "Domain", S::Domain}});
  EXPECT_TRUE(std::holds_alternative<SemanticFieldMatches::Candidates>(close.result));
  EXPECT_EQ(scored(close), (std::vector<std::pair<std::string, double>>{{"a", 0.85}, {"b", 0.72}}));
  auto apart = semantic_field_matches("Email", {{"a", "Mail", S::Email}, {"b", "Email Status", std::nullopt}});
  EXPECT_EQ(std::get<SemanticFieldMatches::Matched>(apart.result).match.field_id, "a");

  // One shared word of four gives 0.23, below the floor.
  auto weak = semantic_field_matches("Billing Country Name", {{"x", "Billing", std::nullopt}});
  EXPECT_TRUE(std::holds_alternative<SemanticFieldMatches::NoMatch>(weak.result));
  auto part = semantic_field_matches("companyname", {{"x", "Company", std::nullopt}});
  EXPECT_EQ(std::get<SemanticFieldMatches::Candidates>(part.result).matches[0].reason, "name is part of the phrase");

  EXPECT_TRUE(
      std::holds_alternative<SemanticFieldMatches::NoMatch>(semantic_field_matches("---", {{"a", "A", {}}}).result));
  EXPECT_TRUE(std::holds_alternative<SemanticFieldMatches::NoMatch>(
      semantic_field_matches("Zebra", {{"a", "Apple", {}}}).result));
}

TEST(FieldSemantics, NamesMatchByKeyOrIdAndWeakWordsFallAway) {
  struct Case {
    std::string_view name;
    std::vector<FieldCandidate> fields;
    std::vector<std::pair<std::string, double>> scored;
  };
  const Case cases[] = {
      {"E-mail", {{"f1", "Email", S::Email}}, {{"f1", 1.0}}},
      {"f_1", {{"f_1", "Score", std::nullopt}}, {{"f_1", 1.0}}},
      {"Citywide", {{"x", "City", S::City}}, {{"x", 0.4}}},
      // One shared word of three: 0.23, and no phrase credit once a word is shared.
      {"Mailing Address Line", {{"x", "Address", S::Location}}, {}},
      {"Revenue", {{"c", "Company ID", std::nullopt}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(scored(semantic_field_matches(c.name, c.fields)), c.scored) << c.name;
}

TEST(FieldSemantics, EditDistance) {
  EXPECT_EQ(edit_distance("flaw", "lawn"), 2u);
  EXPECT_EQ(edit_distance("", "abc"), 3u);
  EXPECT_EQ(edit_distance("\xC3\xBC", "u"), 1u);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  EXPECT_EQ(edit_distance("sum", "SUM"), 3u);
}

}  // namespace
}  // namespace korvell::model
