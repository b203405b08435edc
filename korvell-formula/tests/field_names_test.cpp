#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/field_names.hpp"

namespace korvell::formula {
namespace {

model::FieldDef labelled(std::string id, std::string label) {
  return {id, id, std::move(label), model::FieldType::Text{}};
}

std::string resolved(std::span<const model::FieldDef> fields, std::string_view written) {
  auto field = resolve_formula_field_name(fields, written);
  return field ? (*field)->id : field.error();
}

TEST(FieldNamesTest, ResolvesByIdLabelAndCaseWithSuggestions) {
  const std::vector<model::FieldDef> fields = {labelled("f_company", "Company"), labelled("f_company2", "company"),
                                               labelled("fld_1", "Score"), labelled("f_email", "Email"),
                                               labelled("f_full", "Full Name")};
  struct Case {
    std::string written;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Company", "f_company"},
      {"COMPANY", "two fields are named \"COMPANY\"; rename one or use the exact name"},
      {"fld_1", "fld_1"},
      {"Score", "fld_1"},
      {" score ", "fld_1"},
      {" fld_1 ", "no field is named \"fld_1\"; did you mean {Score}?"},
      {"Emial", "no field is named \"Emial\"; did you mean {Email}?"},
      {"Full", "no field is named \"Full\"; did you mean {Full Name}?"},
      {"?!", "no field is named \"?!\""},
      {"Revenue", "no field is named \"Revenue\""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(fields, c.written), c.expected) << c.written;

  auto id = resolve_field_by_name(fields, "score");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, "fld_1");
  auto missing = resolve_field_by_name(fields, "Revenue");
  ASSERT_FALSE(missing.has_value());
  const auto* unresolved = missing.error().get_if<model::ModelError::UnresolvedName>();
  ASSERT_NE(unresolved, nullptr);
  EXPECT_EQ(unresolved->name, "Revenue");
  EXPECT_EQ(unresolved->candidates.size(), 5u);
}

TEST(FieldNamesTest, CandidateLabelsStopAtFifty) {
  std::vector<model::FieldDef> fields;
  for (int i = 0; i < 60; ++i) fields.push_back(labelled("f" + std::to_string(i), "Label " + std::to_string(i)));
  auto missing = resolve_field_by_name(fields, "zzz");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().get_if<model::ModelError::UnresolvedName>()->candidates.size(), 50u);
}

TEST(FieldNamesTest, StoredFormRewritesNamesAndChains) {
  const std::vector<model::FieldDef> fields = {labelled("f_company", "Company Name"), labelled("a", "A"),
                                               labelled("b", "B"), labelled("c", "C")};
  struct Case {
    std::string typed;
    std::string stored;
    std::vector<std::string> refs;
  };
  const std::vector<Case> cases = {
      {"{Company Name} ?? 0", "FIRST_NONBLANK({f_company}, 0)", {"f_company"}},
      {"{a} ?? {b}", "FIRST_NONBLANK({a}, {b})", {"a", "b"}},
      {"CONCAT({a} ?? 0, {b})", "CONCAT(FIRST_NONBLANK({a}, 0), {b})", {"a", "b"}},
      {"({a} ?? {b}) ?? {c}", "FIRST_NONBLANK((FIRST_NONBLANK({a}, {b})), {c})", {"a", "b", "c"}},
      {"{a} ?? {b}  & \"x\"", "FIRST_NONBLANK({a}, {b}  & \"x\")", {"a", "b"}},
      {"IF({a} ?? {b}, 1, 2)   ", "IF(FIRST_NONBLANK({a}, {b}), 1, 2)   ", {"a", "b"}},
      {"{A} & \"{not a ref}\"", "{a} & \"{not a ref}\"", {"a"}},
      {"{a} ?? {b} ?? {c} ?? {a} ?? {b} ?? {c} ?? {a} ?? {b} ?? {c}",
       "FIRST_NONBLANK(FIRST_NONBLANK({a}, {b}, {c}, {a}, {b}, {c}, {a}, {b}), {c})",
       {"a", "b", "c"}},
  };
  const std::vector<std::string> current{"kept"};
  for (const auto& c : cases) {
    auto stored = resolve_formula_field_names(c.typed, current, fields);
    ASSERT_TRUE(stored.has_value()) << c.typed << ": " << stored.error().message();
    EXPECT_EQ(stored->expression, c.stored) << c.typed;
    EXPECT_EQ(stored->referenced_field_ids, c.refs) << c.typed;
  }
  // Already stored: unchanged, and the caller's references are kept as given.
  auto same = resolve_formula_field_names("{a} + 1", current, fields);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->expression, "{a} + 1");
  EXPECT_EQ(same->referenced_field_ids, current);

  auto unterminated = resolve_formula_field_names("{a} & \"abc", current, fields);
  ASSERT_FALSE(unterminated.has_value());
  EXPECT_EQ(unterminated.error().message(), "invalid formula expression: UnterminatedString { pos: 6 }");
  auto unknown = resolve_formula_field_names("{Nope} + 1", current, fields);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(), "invalid formula expression: no field is named \"Nope\"");
}

TEST(FieldNamesTest, ChainRewriteLeavesDoubtfulTextAlone) {
  for (const std::string text : {"{a} + 1", "{a} ?? ", "{a} ?? {b})", "\"x ?? y\"", "{a ?? b"}) {
    EXPECT_EQ(rewrite_if_empty_chains(text), text);
  }
}

TEST(FieldNamesTest, SpansAndFallbackSplit) {
  auto spans = formula_field_ref_spans("{a} & \"{x}\" & { b }");
  ASSERT_TRUE(spans.has_value());
  EXPECT_EQ(*spans, (std::vector<FieldRefSpan>{{0, 3, "a"}, {14, 19, " b "}}));

  struct Case {
    std::string text;
    std::string primary;
    std::optional<std::string> fallback;
  };
  const std::vector<Case> cases = {
      {"FIRST_NONBLANK({a}, \"n\\\"a\")", "{a}", "n\"a"},
      {"FIRST_NONBLANK({a}, {b})", "{a}", "{b}"},
      {"FIRST_NONBLANK({a}, {b}, {c})", "FIRST_NONBLANK({a}, {b}, {c})", std::nullopt},
      {"{a} + 1", "{a} + 1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto [primary, fallback] = split_fallback_formula(c.text);
    EXPECT_EQ(primary, c.primary) << c.text;
    EXPECT_EQ(fallback, c.fallback) << c.text;
  }
}

}  // namespace
}  // namespace korvell::formula
