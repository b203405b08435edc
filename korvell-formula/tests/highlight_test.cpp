#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/highlight.hpp"

namespace korvell::formula {
namespace {

std::string show(const std::vector<HighlightSpan>& spans) {
  static const char* kNames[] = {"Field", "Function", "Operator", "String", "Constant", "Paren", "Separator", "Error"};
  std::string out;
  for (const auto& s : spans) {
    if (!out.empty()) out += " ";
    out += std::string(kNames[static_cast<int>(s.cls)]) + " " + std::to_string(s.start) + ".." + std::to_string(s.end);
  }
  return out;
}

TEST(HighlightTest, ClassifiesEveryStretch) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{Email} == 1", "Field 0..7 Operator 8..10 Constant 11..12"},
      {"IF({a} > 1, TRUE, 0)",
       "Function 0..2 Paren 2..3 Field 3..6 Operator 7..8 Constant 9..10 Separator 10..11 Constant 12..16 "
       "Separator 16..17 Constant 18..19 Paren 19..20"},
      {"Status", "Error 0..6"},
      {"Status (1)", "Error 0..6 Paren 7..8 Constant 8..9 Paren 9..10"},
      {"len (1)", "Function 0..3 Paren 4..5 Constant 5..6 Paren 6..7"},
      {"1e5", "Constant 0..1 Error 1..3"},
      {"1.2.3", "Error 0..5"},
      {"1 + {}", "Constant 0..1 Operator 2..3 Error 4..6"},
      {"{a} + {b", "Field 0..3 Operator 4..5 Error 6..8"},
      {"1 & \"ab\\\"c", "Constant 0..1 Operator 2..3 Error 4..10"},
      {"a && b", "Error 0..1 Operator 2..3 Operator 3..4 Error 5..6"},
      {"a = b", "Error 0..1 Error 2..3 Error 4..5"},
      {"{a} ?? \"x\" != {b} <= 2",
       "Field 0..3 Operator 4..6 String 7..10 Operator 11..13 Field 14..17 Operator 18..20 Constant 21..22"},
      {"1\u00a0+ 2", "Constant 0..1 Operator 3..4 Constant 5..6"},
      {"é(1)", "Error 0..2 Paren 2..3 Constant 3..4 Paren 4..5"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(show(highlight_tokens(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace korvell::formula
