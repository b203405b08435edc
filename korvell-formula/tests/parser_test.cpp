#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/catalogue.hpp"
#include "formula/parser.hpp"

namespace korvell::formula {
namespace {

// A compact printed form of a tree for comparisons.
std::string show(const FormulaExpr& e) {
  switch (e.kind) {
    case ExprNodeKind::FieldRef:
      return "{" + e.name + "}";
    case ExprNodeKind::Literal:
      return value_debug(e.literal);
    case ExprNodeKind::Binary:
      return "(" + show(e.children[0]) + " " + std::string(bin_op_symbol(e.op)) + " " + show(e.children[1]) + ")";
    case ExprNodeKind::If:
      return "If(" + show(e.children[0]) + ", " + show(e.children[1]) + ", " + show(e.children[2]) + ")";
    case ExprNodeKind::Call: {
      std::string out = e.name + "(";
      for (std::size_t i = 0; i < e.children.size(); ++i) out += (i ? ", " : "") + show(e.children[i]);
      return out + ")";
    }
  }
  return "?";
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

std::string sum_of(std::size_t n, std::string_view term) {
  std::string out(term);
  for (std::size_t i = 1; i < n; ++i) out += " + " + std::string(term);
  return out;
}

std::string call_of(std::string_view name, std::size_t n, std::string_view arg) {
  std::string out = std::string(name) + "(";
  for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + std::string(arg);
  return out + ")";
}

TEST(ParseFormulaTest, TreesFollowPrecedenceAndRewrites) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"1 + 2 * 3", "(Number(1.0) + (Number(2.0) * Number(3.0)))"},
      {"1 - 2 - 3", "((Number(1.0) - Number(2.0)) - Number(3.0))"},
      {"{a} < {b} < {c}", "(({a} < {b}) < {c})"},
      {"1 + 2 & \"x\" == \"3x\"", "(((Number(1.0) + Number(2.0)) & Text(\"x\")) == Text(\"3x\"))"},
      {"-2 * 3", "((Number(0.0) - Number(2.0)) * Number(3.0))"},
      {"--1", "(Number(0.0) - (Number(0.0) - Number(1.0)))"},
      {"if(true, 1, 2)", "If(Boolean(true), Number(1.0), Number(2.0))"},
      {"isnull({a})", "ISBLANK({a})"},
      {"IsEmpty({a})", "ISBLANK({a})"},
      {"abs(-1)", "ABS((Number(0.0) - Number(1.0)))"},
      {"{a} ?? {b} ?? {c}", "FIRST_NONBLANK({a}, {b}, {c})"},
      {"1 + {a} ?? 2", "FIRST_NONBLANK((Number(1.0) + {a}), Number(2.0))"},
      {"{a} ?? {b} == 1", "FIRST_NONBLANK({a}, ({b} == Number(1.0)))"},
      {"{1} ?? {2} ?? {3} ?? {4} ?? {5} ?? {6} ?? {7} ?? {8} ?? {9} ?? {10}",
       "FIRST_NONBLANK(FIRST_NONBLANK({1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}), {9}, {10})"},
      {"JSON_LOOKUP({a}, \"/x\")", "JSON_LOOKUP({a}, Text(\"/x\"))"},
      {"1e400", "Number(inf)"},
      {"5. + .5 + 1e-2", "((Number(5.0) + Number(0.5)) + Number(0.01))"},
      {"(((1)))", "Number(1.0)"},
      {"BLANK()", "BLANK()"},
      {"CONCAT(\"a\" ?? \"b\", 1)", "CONCAT(FIRST_NONBLANK(Text(\"a\"), Text(\"b\")), Number(1.0))"},
  };
  for (const auto& c : cases) {
    auto expr = parse_formula(c.text);
    ASSERT_TRUE(expr.has_value()) << c.text << ": " << expr.error().to_string();
    EXPECT_EQ(show(*expr), c.expected) << c.text;
  }
}

TEST(ParseFormulaTest, SixteenOperandChainFoldsTwice) {
  std::string text = "{x1}";
  for (int i = 2; i <= 16; ++i) text += " ?? {x" + std::to_string(i) + "}";
  auto expr = parse_formula(text);
  ASSERT_TRUE(expr.has_value());
  ASSERT_EQ(expr->name, "FIRST_NONBLANK");
  // 16 operands: 8 folded into one gives 9, folded again gives 2.
  ASSERT_EQ(expr->children.size(), 2u);
  EXPECT_EQ(expr->children[0].children.size(), 8u);
  EXPECT_EQ(expr->children[0].children[0].children.size(), 8u);
}

TEST(ParseFormulaTest, ErrorsDisplayExactly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "formula expression is empty"},
      {" \n\u00a0", "formula expression is empty"},
      {"1 +", "unexpected end of expression at position 3"},
      {"  1 +", "unexpected end of expression at position 5"},
      {"(1 + 2", "missing ')' at position 6 for the '(' at position 0"},
      {"1 + 2)", "unmatched ')' at position 5"},
      {"1 2", "syntax error at position 2: trailing input"},
      {"CONCAT(1 2)", "expected ',' or ')' at position 9"},
      {"(1 2)", "expected ')' at position 3"},
      {"ABS(1,)", "unmatched ')' at position 6"},
      {"(,)", "syntax error at position 1: unexpected Comma"},
      {"?? 1", "syntax error at position 0: unexpected IfEmpty"},
      {"1 + * 2", "syntax error at position 4: unexpected Op(Mul)"},
      {"Status == 1", "unexpected identifier 'Status' at position 0"},
      {"TRUE", "unexpected identifier 'TRUE' at position 0"},
      {"foo(1)", "unknown function 'foo' at position 0"},
      {"IIF(true, 1, 2)", "unknown function 'IIF' at position 0"},
      {"IF(true, 1)", "IF takes 3 argument(s), got 2 at position 0"},
      {"FIRST_NONBLANK()", "FIRST_NONBLANK takes 1 to 8 argument(s), got 0 at position 0"},
      {"CONCAT()", "CONCAT takes 1 or more argument(s), got 0 at position 0"},
      {"1 + sqrt(1, 2)", "SQRT takes 1 argument(s), got 2 at position 4"},
      {"JSON_LOOKUP({a}, \"x\")",
       "syntax error at position 0: JSON_LOOKUP requires a field reference and a JSON pointer string"},
      {"JSON_LOOKUP({a}, 1)",
       "syntax error at position 0: JSON_LOOKUP requires a field reference and a JSON pointer string"},
      {"JSON_LOOKUP(\"a\", \"/x\")",
       "syntax error at position 0: JSON_LOOKUP requires a field reference and a JSON pointer string"},
      {"{x} ! {y}", "syntax error at position 4: expected '!=' for inequality, found '!'"},
      {"x = 1", "syntax error at position 2: expected '==' for equality, found '='"},
      {"1 $", "unexpected character '$' at position 2"},
      {"\"abc", "unterminated string at position 0"},
      {"{abc", "unterminated field reference at position 0"},
      {"{}", "empty field reference at position 0"},
      {"1..2", "invalid number at position 0"},
  };
  for (const auto& c : cases) {
    auto expr = parse_formula(c.text);
    ASSERT_FALSE(expr.has_value()) << c.text;
    EXPECT_EQ(expr.error().to_string(), c.expected) << c.text;
  }
}

TEST(ParseFormulaTest, Limits) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;  // empty: parses
  };
  const std::vector<Case> cases = {
      {"4096 bytes", "\"" + repeat("a", 4094) + "\"", ""},
      {"4097 bytes", "\"" + repeat("a", 4095) + "\"", "expression too long (4097 bytes, max 4096)"},
      {"32 parentheses", repeat("(", 32) + "1" + repeat(")", 32), ""},
      {"33 parentheses", repeat("(", 33) + "1" + repeat(")", 33), "expression depth 33 exceeds max 32"},
      {"32-term sum", sum_of(32, "1"), ""},
      {"33-term sum", sum_of(33, "1"), "expression depth 33 exceeds max 32"},
      {"ABS nested 31 times", repeat("ABS(", 31) + "1" + repeat(")", 31), ""},
      {"ABS nested 32 times", repeat("ABS(", 32) + "1" + repeat(")", 32), "expression depth 33 exceeds max 32"},
      {"64 field refs", call_of("CONCAT", 64, "{a}"), ""},
      {"65 field refs", call_of("CONCAT", 65, "{a}"), "65 field refs exceeds max 64"},
      {"65-ref sum fails on depth first", sum_of(65, "{a}"), "expression depth 65 exceeds max 32"},
      {"deep unary minus", repeat("-", 40) + "1", "expression depth 33 exceeds max 32"},
  };
  for (const auto& c : cases) {
    auto expr = parse_formula(c.text);
    if (c.expected.empty()) {
      EXPECT_TRUE(expr.has_value()) << c.name << ": " << (expr ? "" : expr.error().to_string());
    } else {
      ASSERT_FALSE(expr.has_value()) << c.name;
      EXPECT_EQ(expr.error().to_string(), c.expected) << c.name;
    }
  }
}

TEST(ParseFormulaTest, DeeplyNestedInputFailsWithoutExhaustingTheStack) {
  auto expr = parse_formula(repeat("(", 4000));
  ASSERT_FALSE(expr.has_value());
  EXPECT_EQ(expr.error().kind, FormulaErrorKind::TooDeep);
}

TEST(FormulaTreeQueriesTest, FieldRefsAndBooleanShape) {
  auto expr = parse_formula("IF({a} > 1, CONCAT({b}, {a}), {c} ?? \"{d}\")");
  ASSERT_TRUE(expr.has_value());
  EXPECT_EQ(formula_field_refs(*expr), (std::set<std::string>{"a", "b", "c"}));

  struct Case {
    std::string text;
    bool boolean;
  };
  const std::vector<Case> cases = {
      {"true", true},
      {"1", false},
      {"{a}", false},
      {"{a} == 1", true},
      {"{a} + 1", false},
      {"IF({x}, true, 1 < 2)", true},
      {"IF({x}, true, 1)", false},
      {"ISBLANK({a})", true},
      {"LEN({a})", false},
      {"{a} & \"x\"", false},
  };
  for (const auto& c : cases) {
    auto e = parse_formula(c.text);
    ASSERT_TRUE(e.has_value()) << c.text;
    EXPECT_EQ(is_boolean_formula(*e), c.boolean) << c.text;
  }
}

TEST(RunConditionCheckTest, AcceptsOnlyBooleanConditionsOverKnownFields) {
  const std::set<std::string> fields{"email", "score"};
  struct Case {
    std::string condition;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"ISBLANK({email})", true}, {"{score} > 5", true}, {"{score}", false}, {"{other} > 5", false},
      {"{Score} > 5", false},     {"1 +", false},        {"", false},        {"{score} + 1", false},
  };
  for (const auto& c : cases) {
    auto result = check_enrichment_run_condition(c.condition, fields);
    EXPECT_EQ(result.has_value(), c.ok) << c.condition;
    if (!result) {
      EXPECT_EQ(result.error().message(), "invalid enrichment run condition") << c.condition;
    }
  }
}

}  // namespace
}  // namespace korvell::formula
