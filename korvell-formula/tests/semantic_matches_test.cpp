#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/semantic_matches.hpp"

namespace korvell::formula {
namespace {

std::string show(const SemanticFieldMatches& result) {
  std::string out = result.kind == SemanticFieldMatches::Kind::Matched      ? "Matched"
                    : result.kind == SemanticFieldMatches::Kind::Candidates ? "Candidates"
                                                                            : "NoMatch";
  for (const auto& m : result.matches) out += " | " + m.field_label + " " + std::to_string(m.score).substr(0, 4) + " " + m.reason;
  return out;
}

TEST(SemanticFieldMatchesTest, ScoresReasonsAndDecisions) {
  using S = FieldSemantic;
  struct Case {
    std::string name;
    std::vector<FieldCandidate> fields;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"E-mail", {{"f1", "Email", S::EmailAddress}}, "Matched | Email 1.00 same name"},
      {"f_1", {{"f_1", "Score", std::nullopt}}, "Matched | Score 1.00 same name"},
      {"Company Domain", {{"w", "Website", S::Website}},
       "Matched | Website 0.72 \"Company Domain\" means domain; this field holds url"},
      {"Full Name", {{"a", "First Name", S::FirstName}, {"b", "Last Name", S::LastName}},
       "Candidates | Last Name 0.60 person name is split into parts; this field holds the last name | First Name 0.60 "
       "person name is split into parts; this field holds the first name"},
      {"Work Phone", {{"p", "Phone", S::PhoneNumber}}, "Matched | Phone 0.85 \"Work Phone\" means phone; this field holds phone"},
      {"Company", {{"c", "Company ID", std::nullopt}}, "Candidates | Company ID 0.40 shares the word \"company\""},
      {"Revenue", {{"c", "Company ID", std::nullopt}}, "NoMatch"},
      {"---", {{"c", "Company", S::Company}}, "NoMatch"},
      {"Citywide", {{"x", "City", S::City}}, "Candidates | City 0.40 name is part of the phrase"},
      {"Mailing Address Line", {{"x", "Address", S::Location}}, "NoMatch"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(semantic_field_matches(c.name, c.fields)), c.expected) << c.name;
}

TEST(SemanticFieldMatchesTest, ConfidenceNeedsALeadOfFifteenHundredths) {
  // Same kind (0.85) against related kinds (0.72): too close.
  const std::vector<FieldCandidate> close = {{"a", "Domain", FieldSemantic::Domain},
                                             {"b", "Site", FieldSemantic::Website}};
  EXPECT_EQ(semantic_field_matches("Root Domain", close).kind, SemanticFieldMatches::Kind::Candidates);
  // Same kind (0.85) against one shared word of two (0.7 * 1 / 1 = 0.7): lead 0.15.
  const std::vector<FieldCandidate> apart = {{"a", "Mobile", FieldSemantic::PhoneNumber},
                                             {"b", "Phone", std::nullopt}};
  const auto result = semantic_field_matches("Phone", apart);
  EXPECT_EQ(result.kind, SemanticFieldMatches::Kind::Matched);
}

}  // namespace
}  // namespace korvell::formula
