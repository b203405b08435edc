#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functions_eval.hpp"

namespace korvell::formula {
namespace {

using testing::eval_text;
using testing::EvalCase;

TEST(TextSearchFunctionsTest, Positions) {
  const std::vector<EvalCase> cases = {
      {"FIND(\"b\", \"abc\")", "Number(2.0)"},
      {"SEARCH(\"B\", \"abc\")", "Number(2.0)"},
      {"FIND(\"B\", \"abc\")", "Number(0.0)"},
      {"FIND(\"a\", \"banana\", 3)", "Number(4.0)"},
      {"FIND(\"a\", \"banana\", 0)", "Number(2.0)"},
      {"FIND(\"\", \"abc\", 3)", "Number(3.0)"},
      {"FIND(\"\", \"abc\", 4)", "Number(4.0)"},
      {"FIND(\"\", \"abc\", 5)", "Number(0.0)"},
      {"FIND(\"é\", \"café\")", "Number(4.0)"},
      {"SEARCH(\"É\", \"xxcafé\", 4)", "Number(6.0)"},
      {"FIND(\"x\", BLANK())", "Number(0.0)"},
      {"FIND(1, 2010)", "Number(3.0)"},
      {"FIND(\"a\", \"a\", 1.5)", "error: FIND expects a whole number of characters, got Number(1.5)"},
      {"FIND(\"a\", \"a\", BLANK())", "error: FIND expects a whole number of characters, got Null"},
      {"SEARCH(\"a\", \"a\", -2)", "error: SEARCH expects a whole number of characters, got Number(-2.0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(TextSearchFunctionsTest, MatchAndExtract) {
  const std::string pattern_257(257, 'a');
  const std::vector<EvalCase> cases = {
      {"REGEX_MATCH(\"Order 4521\", \"[0-9]+\")", "Boolean(true)"},
      {"REGEX_MATCH(BLANK(), \"^$\")", "Boolean(true)"},
      {"REGEX_MATCH(BLANK(), \"a\")", "Boolean(false)"},
      {"REGEX_MATCH(\"ABC\", \"(?i)abc\")", "Boolean(true)"},
      {"REGEX_MATCH(\"ABC\", \"abc\")", "Boolean(false)"},
      {"REGEX_MATCH(\"a\\nb\", \"a.b\")", "Boolean(false)"},
      {"REGEX_MATCH(\"a\\nb\", \"^b\")", "Boolean(false)"},
      {"REGEX_MATCH(\"x\", \"\")", "Boolean(true)"},
      {"REGEX_MATCH(\"a\", \"(\")", "error: REGEX_MATCH expects a valid regular expression, got Text(\"(\")"},
      {"REGEX_MATCH(\"a\", \"" + pattern_257 + "\")",
       "error: REGEX_MATCH expects a pattern of at most 256 bytes, got Text(\"" + pattern_257 + "\")"},
      {"REGEX_MATCH(\"aa\", \"(a)\\\\1\")",
       "error: REGEX_MATCH expects a valid regular expression, got Text(\"(a)\\\\1\")"},
      {"REGEX_MATCH(\"ab\", \"a(?=b)\")",
       "error: REGEX_MATCH expects a valid regular expression, got Text(\"a(?=b)\")"},
      {"REGEX_MATCH(\"é\", \"\\\\p{L}\")",
       "error: REGEX_MATCH expects a valid regular expression, got Text(\"\\\\p{L}\")"},
      {"REGEX_MATCH(\"a\", \"a{1000}{1000}\")",
       "error: REGEX_MATCH expects a valid regular expression, got Text(\"a{1000}{1000}\")"},
      {"REGEX_MATCH(\"ab\", \"(?x) a  b # letters\")", "Boolean(true)"},
      {"REGEX_MATCH(\"a b\", \"(?x:a\\ b)\")", "Boolean(true)"},
      {"REGEX_MATCH(\"AB\", \"(?ix)a b\")", "Boolean(true)"},
      {"REGEX_MATCH(\"a b\", \"(?x:a)( )b\")", "Boolean(true)"},
      {"REGEX_MATCH(\"a]\", \"[]a]+\")", "Boolean(true)"},
      {"REGEX_MATCH(\"7\", \"[[:digit:]]\")", "Boolean(true)"},
      {"REGEX_MATCH(\"a\", \"[a[b]]\")", "error: REGEX_MATCH expects a valid regular expression, got Text(\"[a[b]]\")"},
      {"REGEX_MATCH(\"a\", \"[a-z&&b]\")",
       "error: REGEX_MATCH expects a valid regular expression, got Text(\"[a-z&&b]\")"},
      {"REGEX_EXTRACT(\"Order 4521\", \"[0-9]+\")", "Text(\"4521\")"},
      {"REGEX_EXTRACT(\"abc\", \"[0-9]+\")", "Null"},
      {"REGEX_EXTRACT(\"key=val\", \"=([a-z]+)\")", "Text(\"=val\")"},
      {"REGEX_EXTRACT(\"abc\", \"x*\")", "Text(\"\")"},
      {"REGEX_EXTRACT(BLANK(), \"(\")", "error: REGEX_EXTRACT expects a valid regular expression, got Text(\"(\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(TextSearchFunctionsTest, NestingBeyondFiftyIsRefused) {
  std::string deep;
  for (int i = 0; i < 51; ++i) deep += "(";
  deep += "a";
  for (int i = 0; i < 51; ++i) deep += ")";
  EXPECT_EQ(eval_text("REGEX_MATCH(\"a\", \"" + deep + "\")"),
            "error: REGEX_MATCH expects a valid regular expression, got Text(\"" + deep + "\")");
  std::string fine = deep.substr(2, deep.size() - 4);
  EXPECT_EQ(eval_text("REGEX_MATCH(\"a\", \"" + fine + "\")"), "Boolean(true)");
  // Fifty levels whose "(?:" or class members were once taken for more levels.
  auto fifty = [](const std::string& open, const std::string& inner) {
    std::string out;
    for (int i = 0; i < 50; ++i) out += open;
    out += inner;
    for (int i = 0; i < 50; ++i) out += ")";
    return out;
  };
  for (const std::string& pattern : {fifty("(?:", "a"), fifty("(", "[^](]")}) {
    EXPECT_EQ(eval_text("REGEX_MATCH(\"a\", \"" + pattern + "\")"), "Boolean(true)") << pattern;
  }
}

TEST(TextSearchFunctionsTest, Replace) {
  const std::vector<EvalCase> cases = {
      {"REGEX_REPLACE(\"a1b22\", \"[0-9]+\", \"#\")", "Text(\"a#b#\")"},
      {"REGEX_REPLACE(\"John Smith\", \"([A-Za-z]+) ([A-Za-z]+)\", \"$2, $1\")", "Text(\"Smith, John\")"},
      {"REGEX_REPLACE(\"abc\", \"b\", \"$$\")", "Text(\"a$c\")"},
      {"REGEX_REPLACE(\"abc\", \"(?P<x>b)\", \"[${x}]\")", "Text(\"a[b]c\")"},
      {"REGEX_REPLACE(\"abc\", \"(?<x>b)\", \"<$x>\")", "Text(\"a<b>c\")"},
      {"REGEX_REPLACE(\"abc\", \"x*\", \"-\")", "Text(\"-a-b-c-\")"},
      {"REGEX_REPLACE(\"baaa\", \"a*\", \"-\")", "Text(\"-b-\")"},
      {"REGEX_REPLACE(\"héllo\", \"x*\", \".\")", "Text(\".h.é.l.l.o.\")"},
      {"REGEX_REPLACE(\"abc\", \"(b)\", \"$1a|${1}a|$0|$9|${nope}|$\")", "Text(\"a|ba|b|||$c\")"},
      {"REGEX_REPLACE(\"abc\", \"(b)\", \"${1\")", "Text(\"a${1c\")"},
      {"REGEX_REPLACE(\"abc\", \"(b)|(z)\", \"[$2]\")", "Text(\"a[]c\")"},
      {"REGEX_REPLACE(\"abc\", \"b\", BLANK())", "Text(\"ac\")"},
      {"REGEX_REPLACE(BLANK(), \"(\", \"x\")", "Null"},
      {"REGEX_REPLACE(\"a\", \"(\", \"x\")",
       "error: REGEX_REPLACE expects a valid regular expression, got Text(\"(\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(TextSearchFunctionsTest, ReplaceStopsAtTheCellLimit) {
  FormulaRow row = {{"long", FormulaValue::text(std::string(60000, 'a'))}};
  EXPECT_EQ(eval_text("REGEX_REPLACE({long}, \"a\", \"bb\")", row),
            "error: result is 100002 bytes, over the 100000 byte cell limit");
  EXPECT_EQ(eval_text("LEN(REGEX_REPLACE({long}, \"a\", \"b\"))", row), "Number(60000.0)");
}

}  // namespace
}  // namespace korvell::formula
