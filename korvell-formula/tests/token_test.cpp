#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/token.hpp"

namespace korvell::formula {
namespace {

std::string describe(const std::vector<FormulaToken>& tokens) {
  std::string out;
  for (const auto& t : tokens) {
    if (!out.empty()) out += " ";
    out += token_debug(t) + "@" + std::to_string(t.pos);
  }
  return out;
}

TEST(TokenizeTest, TokensWithBytePositions) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{Full Name}", "FieldRef(\"Full Name\")@0"},
      {"{ a }", "FieldRef(\" a \")@0"},
      {"\"a\\\"b\"", "Text(\"a\\\"b\")@0"},
      {"{a} & {b}", "FieldRef(\"a\")@0 Op(Concat)@4 FieldRef(\"b\")@6"},
      {"x == 1", "Ident(\"x\")@0 Op(Eq)@2 Number(\"1\")@5"},
      {"a ?? b", "Ident(\"a\")@0 IfEmpty@2 Ident(\"b\")@5"},
      {"TRUE true false", "Ident(\"TRUE\")@0 Boolean(true)@5 Boolean(false)@10"},
      {"\"{a}\"", "Text(\"{a}\")@0"},
      {"1\t+\n2", "Number(\"1\")@0 Op(Add)@2 Number(\"2\")@4"},
      {"1.5e3 .5 5. 2.5E-4", "Number(\"1.5e3\")@0 Number(\".5\")@6 Number(\"5.\")@9 Number(\"2.5E-4\")@12"},
      {"3abc", "Number(\"3\")@0 Ident(\"abc\")@1"},
      {"-2", "Op(Sub)@0 Number(\"2\")@1"},
      {"<= >= < > != * /", "Op(Lte)@0 Op(Gte)@3 Op(Lt)@6 Op(Gt)@8 Op(Neq)@10 Op(Mul)@13 Op(Div)@15"},
      {"f(a, b)", "Ident(\"f\")@0 LParen@1 Ident(\"a\")@2 Comma@3 Ident(\"b\")@5 RParen@6"},
      {"\"\"", "Text(\"\")@0"},
      {"\"\\d+\\n\"", "Text(\"\\\\d+\\n\")@0"},
      {"é + 1", "Ident(\"é\")@0 Op(Add)@3 Number(\"1\")@5"},
      {"_x9", "Ident(\"_x9\")@0"},
      {"", ""},
      {" \t\r\n", ""},
  };
  for (const auto& c : cases) {
    auto tokens = tokenize(c.text);
    ASSERT_TRUE(tokens.has_value()) << c.text << ": " << token_error_debug(tokens.error());
    EXPECT_EQ(describe(*tokens), c.expected) << c.text;
  }
}

TEST(TokenizeTest, FirstErrorWithPositionAndDebugForm) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{a} &&{b}", "UnexpectedChar { pos: 4, ch: '&' }"},
      {"x = 1", "LoneEquals { pos: 2 }"},
      {"{x} ! {y}", "LoneBang { pos: 4 }"},
      {"a ? b", "UnexpectedChar { pos: 2, ch: '?' }"},
      {"é + $", "UnexpectedChar { pos: 5, ch: '$' }"},
      {"\"abc", "UnterminatedString { pos: 0 }"},
      {"\"abc\\", "UnterminatedString { pos: 0 }"},
      {"1 + \"x", "UnterminatedString { pos: 4 }"},
      {"{abc", "UnterminatedFieldRef { pos: 0 }"},
      {"1 + {}", "MissingFieldId { pos: 4 }"},
      {"1.5e", "InvalidNumber { pos: 0 }"},
      {"1e+", "InvalidNumber { pos: 0 }"},
      {"1.2.3", "InvalidNumber { pos: 0 }"},
      {".", "InvalidNumber { pos: 0 }"},
      {"2east", "InvalidNumber { pos: 0 }"},
      {"a\u00a0b", "UnexpectedChar { pos: 1, ch: '\\u{a0}' }"},
      {"'won'", "UnexpectedChar { pos: 0, ch: '\\'' }"},
      {"a } b", "UnexpectedChar { pos: 2, ch: '}' }"},
      {"1 % 2", "UnexpectedChar { pos: 2, ch: '%' }"},
      {"a\vb", "UnexpectedChar { pos: 1, ch: '\\u{b}' }"},
  };
  for (const auto& c : cases) {
    auto tokens = tokenize(c.text);
    ASSERT_FALSE(tokens.has_value()) << c.text;
    EXPECT_EQ(token_error_debug(tokens.error()), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace korvell::formula
