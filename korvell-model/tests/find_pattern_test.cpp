#include "model/find_pattern.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

namespace korvell::model {
namespace {

std::string refused(const FindReplaceRequest& r) {
  auto m = compile_find_pattern(r);
  return m ? "" : std::string(m.error().subject());
}

TEST(FindPattern, Limits) {
  EXPECT_EQ(refused({"a", std::string(10'000, 'r')}), "");
  EXPECT_EQ(refused({"a", std::string(10'001, 'r')}), "replacement");
  EXPECT_EQ(refused({"", std::string(10'001, 'r'), false, false, false, true}), "replacement");
  EXPECT_EQ(refused({"", "x", false, false, false, true}), "");
  EXPECT_EQ(refused({std::string(300, 'x'), "x", false, false, false, true}), "");
  EXPECT_EQ(refused({"", "x"}), "find");
  EXPECT_EQ(refused({std::string(256, 'x'), "x"}), "");
  EXPECT_EQ(refused({std::string(257, 'x'), "x"}), "find");
  EXPECT_EQ(refused({"(a", "x", true}), "find pattern");
  EXPECT_EQ(refused({"(a", "x", false}), "");
  std::string deep;
  for (int i = 0; i < 51; ++i) deep += "(";
  deep += "a";
  for (int i = 0; i < 51; ++i) deep += ")";
  EXPECT_EQ(refused({deep, "x", true}), "find pattern");
  EXPECT_EQ(refused({"[(]{3}", "x", true}), "");
  EXPECT_EQ(refused({"(a{100}){100}", "x", true}), "find pattern");
  EXPECT_FALSE(compile_find_pattern({"", "x", false, false, false, true})->pattern);
}

TEST(FindPattern, NestingCountsGroupsAndRepetitions) {
  struct Case {
    std::string pattern;
    int depth;
  };
  const std::vector<Case> cases = {
      {"", 0},       {"abc", 0},    {"(a)", 1},    {"((a))", 2},     {"(a)*", 1},    {"(a*)", 2},     {"(a+?)", 2},
      {"a{2,3}", 1}, {"(a{2})", 2}, {"a{", 0},     {"(?:a)", 1},     {"(?i)a", 1},   {"(?P<n>a)", 1}, {"\\(\\(", 0},
      {"[(]", 0},    {"[]()]", 0},  {"[^]()]", 0}, {"[^]()](a)", 1}, {"[\\]((]", 0}, {"((a)", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(regex_nesting_depth(c.pattern), c.depth) << c.pattern;

  auto fifty = [](const std::string& open, const std::string& inner) {
    std::string out;
    for (int i = 0; i < 50; ++i) out += open;
    out += inner;
    for (int i = 0; i < 50; ++i) out += ")";
    return out;
  };
  EXPECT_EQ(refused({fifty("(?:", "a"), "x", true}), "");
  EXPECT_EQ(refused({fifty("(", "[^](]"), "x", true}), "");
  EXPECT_EQ(refused({fifty("(", "a*"), "x", true}), "find pattern");
  // The whole-cell wrapper is a group of its own.
  EXPECT_EQ(refused({fifty("(", "a"), "x", true, false, true}), "find pattern");
}

TEST(FindPattern, Matching) {
  struct Case {
    FindReplaceRequest request;
    std::string_view text;
    bool matches;
  };
  const Case cases[] = {
      {{"a.b", ""}, "a.b", true},
      {{"a.b", ""}, "axb", false},
      {{"a.b", "", true}, "axb", true},
      {{"$(1.00)", ""}, "costs $(1.00) now", true},
      {{"a-b~c#d&e", ""}, "a-b~c#d&e", true},
      {{"a|b", "", true, false, true}, "a", true},
      {{"a|b", "", true, false, true}, "ab", false},
      {{"ABC", "", false, true}, "xabcx", true},
      {{"ABC", "", false, false}, "xabcx", false},
      {{"a.b", "", true}, "a\nb", false},
  };
  for (const auto& c : cases) {
    auto matcher = compile_find_pattern(c.request);
    ASSERT_TRUE(matcher) << c.request.find;
    EXPECT_EQ(RE2::PartialMatch(c.text, *matcher->pattern), c.matches) << c.request.find << " in " << c.text;
    EXPECT_EQ(matcher->regex, c.request.regex);
  }
}

}  // namespace
}  // namespace korvell::model
