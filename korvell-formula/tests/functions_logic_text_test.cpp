#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functions_eval.hpp"

namespace korvell::formula {
namespace {

using testing::eval_text;
using testing::EvalCase;

FormulaRow cells() {
  return {
      {"choices", FormulaValue::json(R"(["Red","Blue"])")},
      {"plain", FormulaValue::text("Red, Blue")},
      {"tab", FormulaValue::text("\tx ")},
      {"empty_list", FormulaValue::json("[]")},
      {"empty_obj", FormulaValue::json("{}")},
      {"json_null", FormulaValue::json("null")},
      {"json_string", FormulaValue::json("\"\"")},
      {"err", FormulaValue::json(R"({"_korvell_error":{"class":"timeout"}})")},
      {"skip", FormulaValue::json(R"({"skipped":"cap_reached"})")},
      {"nums", FormulaValue::json("[1, 2.5]")},
  };
}

TEST(LogicFunctionsTest, Conditions) {
  const std::vector<EvalCase> cases = {
      {"AND(1, BLANK())", "Boolean(false)"},
      {"AND(2, true)", "Boolean(true)"},
      {"AND(false, \"x\")", "error: AND expects true or false, got Text(\"x\")"},
      {"OR(0, BLANK(), 0.5)", "Boolean(true)"},
      {"OR(true, DATEADD(\"2026-01-01\", 1, \"day\"))", "error: OR expects true or false, got Date(1767312000000)"},
      {"NOT(0)", "Boolean(true)"},
      {"NOT(-0.5)", "Boolean(false)"},
      {"NOT(BLANK())", "Boolean(true)"},
      {"NOT({choices})", "error: NOT expects true or false, got Json(\"[\\\"Red\\\",\\\"Blue\\\"]\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, cells()), c.expected) << c.text;
}

TEST(LogicFunctionsTest, BlankTestsAndFallbacks) {
  const std::vector<EvalCase> cases = {
      {"ISBLANK(\"   \")", "Boolean(true)"},
      {"ISBLANK(0)", "Boolean(false)"},
      {"ISBLANK(false)", "Boolean(false)"},
      {"ISBLANK({empty_list})", "Boolean(true)"},
      {"ISBLANK({empty_obj})", "Boolean(true)"},
      {"ISBLANK({json_null})", "Boolean(true)"},
      {"ISBLANK({json_string})", "Boolean(false)"},
      {"ISBLANK({err})", "Boolean(false)"},
      {"ISBLANK({skip})", "Boolean(true)"},
      {"COALESCE(\"\", \"  \", \"x\")", "Text(\"x\")"},
      {"COALESCE(BLANK(), BLANK())", "Null"},
      {"COALESCE(\" a \", \"b\")", "Text(\" a \")"},
      {"COALESCE({err}, \"b\")", "Text(\"b\")"},
      {"COALESCE(\"\", \"b\", NOT(\"x\"))", "error: NOT expects true or false, got Text(\"x\")"},
      {"FIRST_NONBLANK(\"\", \"b\", NOT(\"x\"))", "Text(\"b\")"},
      {"FIRST_NONBLANK(\"\")", "Null"},
      {"EMPTY_IF(\" N/A \", \"-\", \"n/a\")", "Null"},
      {"EMPTY_IF(\"n/å\", \"N/Å\")", "Text(\"n/å\")"},
      {"EMPTY_IF(5, \"5\")", "Null"},
      {"EMPTY_IF(5, \"6\")", "Number(5.0)"},
      {"EMPTY_IF(\"  \", \"x\")", "Null"},
      {"EMPTY_IF(\" keep \", \"x\")", "Text(\" keep \")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, cells()), c.expected) << c.text;
}

TEST(LogicFunctionsTest, SwitchAndBlank) {
  const std::vector<EvalCase> cases = {
      {"SWITCH(0.1 + 0.2, 0.3, \"yes\", \"no\")", "Text(\"yes\")"},
      {"SWITCH(BLANK(), \"\", \"empty\", \"other\")", "Text(\"empty\")"},
      {"SWITCH(\"A\", \"a\", 1)", "Null"},
      {"SWITCH(1, \"1\", \"x\", \"y\")", "Text(\"y\")"},
      {"SWITCH(\"b\", \"a\", 1, \"b\", 2, 0)", "Number(2.0)"},
      {"SWITCH(true, false, 1, true, 2)", "Number(2.0)"},
      {"SWITCH(1000000, 1000000.0000001, \"near\", \"far\")", "Text(\"far\")"},
      {"BLANK()", "Null"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, cells()), c.expected) << c.text;
}

TEST(TextFunctionsTest, JoinSearchAndCase) {
  const std::vector<EvalCase> cases = {
      {"CONCAT(\"a\", BLANK(), 1, true)", "Text(\"a1true\")"},
      {"CONCAT(2.50)", "Text(\"2.5\")"},
      {"CONCAT(BLANK())", "Text(\"\")"},
      {"CONCAT({nums}, \"!\")", "Text(\"[1, 2.5]!\")"},
      {"CONTAINS(\"Hello\", \"\")", "Boolean(true)"},
      {"CONTAINS(BLANK(), \"a\")", "Boolean(false)"},
      {"CONTAINS(BLANK(), \"\")", "Boolean(true)"},
      {"CONTAINS({choices}, \"red\")", "Boolean(true)"},
      {"CONTAINS({choices}, \"re\")", "Boolean(false)"},
      {"CONTAINS({plain}, \"re\")", "Boolean(true)"},
      {"CONTAINS({nums}, 2.5)", "Boolean(true)"},
      {"CONTAINS(\"ΣΑΣ\", \"σας\")", "Boolean(true)"},
      {"STARTS_WITH(\"VP Sales\", \"vp\")", "Boolean(true)"},
      {"STARTS_WITH(\"Vp\", \"VPS\")", "Boolean(false)"},
      {"STARTS_WITH(\"x\", \"\")", "Boolean(true)"},
      {"LOWER(\"ÀB\")", "Text(\"àb\")"},
      {"LOWER(BLANK())", "Null"},
      {"UPPER(\"straße\")", "Text(\"STRASSE\")"},
      {"UPPER(12)", "Text(\"12\")"},
      {"TRIM({tab})", "Text(\"\\tx\")"},
      {"TRIM(\"   \")", "Text(\"\")"},
      {"TRIM(BLANK())", "Null"},
      {"LEN(\"naïve\")", "Number(5.0)"},
      {"LEN(12.5)", "Number(4.0)"},
      {"LEN(BLANK())", "Number(0.0)"},
      {"LEN({err})", "Number(0.0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, cells()), c.expected) << c.text;
}

TEST(TextFunctionsTest, SubstituteAndSlices) {
  const std::vector<EvalCase> cases = {
      {"SUBSTITUTE(\"aaa\", \"aa\", \"b\")", "Text(\"ba\")"},
      {"SUBSTITUTE(\"abc\", \"\", \"x\")", "Text(\"abc\")"},
      {"SUBSTITUTE(\"abc\", \"b\", BLANK())", "Text(\"ac\")"},
      {"SUBSTITUTE(\"a-b-c\", \"-\", \".\")", "Text(\"a.b.c\")"},
      {"SUBSTITUTE(BLANK(), \"a\", \"b\")", "Null"},
      {"SUBSTITUTE(\"aB\", \"b\", \"x\")", "Text(\"aB\")"},
      {"LEFT(\"abc\", 5)", "Text(\"abc\")"},
      {"LEFT(\"héllo\", 2)", "Text(\"hé\")"},
      {"LEFT(BLANK(), 3)", "Text(\"\")"},
      {"RIGHT(\"abc\", 0)", "Text(\"\")"},
      {"RIGHT(\"héllo\", 4)", "Text(\"éllo\")"},
      {"MID(\"abcdef\", 0, 2)", "Text(\"ab\")"},
      {"MID(\"abcdef\", 3, 2)", "Text(\"cd\")"},
      {"MID(\"abc\", 9, 2)", "Text(\"\")"},
      {"LEFT(\"abc\", 1.5)", "error: LEFT expects a whole number of characters, got Number(1.5)"},
      {"LEFT(\"abc\", -1)", "error: LEFT expects a whole number of characters, got Number(-1.0)"},
      {"LEFT(\"abc\", 1000001)", "error: LEFT expects a whole number of characters, got Number(1000001.0)"},
      {"LEFT(\"abc\", BLANK())", "error: LEFT expects a whole number of characters, got Null"},
      {"RIGHT(\"abc\", \"2\")", "error: RIGHT expects a whole number of characters, got Text(\"2\")"},
      {"MID(\"abc\", \"x\", -1)", "error: MID expects a whole number of characters, got Text(\"x\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, cells()), c.expected) << c.text;
}

TEST(TextFunctionsTest, BuiltTextsStayWithinTheCellLimit) {
  const std::string half(60000, 'a');
  FormulaRow row = {{"half", FormulaValue::text(half)}, {"full", FormulaValue::text(std::string(100000, 'b'))}};
  EXPECT_EQ(eval_text("CONCAT({half}, {half})", row), "error: result is 120000 bytes, over the 100000 byte cell limit");
  EXPECT_EQ(eval_text("LEN(CONCAT({full}))", row), "Number(100000.0)");
  EXPECT_EQ(eval_text("SUBSTITUTE({half}, \"a\", \"bb\")", row),
            "error: result is 120000 bytes, over the 100000 byte cell limit");
  EXPECT_EQ(eval_text("LEN(SUBSTITUTE({full}, \"b\", \"c\"))", row), "Number(100000.0)");
}

TEST(TextFunctionsTest, SqlForms) {
  struct SqlCase {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> expected;
  };
  const std::vector<SqlCase> cases = {
      {"AND", {"a", "b"}, "(COALESCE(a, FALSE) AND COALESCE(b, FALSE))"},
      {"OR", {"a"}, "(COALESCE(a, FALSE))"},
      {"NOT", {"a"}, "(NOT COALESCE(a, FALSE))"},
      {"NOT", {"a", "b"}, std::nullopt},
      {"CONCAT", {"a", "b"}, "(korvell_text(a) || korvell_text(b))"},
      {"CONTAINS", {"a", "b"}, "korvell_contains(a, b)"},
      {"STARTS_WITH", {"a", "b"}, "korvell_starts_with(a, b)"},
      {"STARTS_WITH", {"a"}, std::nullopt},
      {"LOWER", {"a"}, "korvell_lower(a)"},
      {"UPPER", {"a"}, "korvell_upper(a)"},
      {"TRIM", {"a"}, "korvell_trim(a)"},
      {"LEN", {"a"}, "LENGTH(korvell_text(a))"},
      {"ISBLANK", {"a"}, "korvell_is_blank(a)"},
      {"COALESCE", {"a", "b"}, "COALESCE(korvell_nonblank(a), korvell_nonblank(b))"},
      {"FIRST_NONBLANK", {"a"}, "korvell_nonblank(a)"},
      {"FIRST_NONBLANK", {"a", "b"}, "COALESCE(korvell_nonblank(a), korvell_nonblank(b))"},
  };
  for (const auto& c : cases) {
    const auto* row = find_formula_function(c.name);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->sql_compiler(), nullptr) << c.name;
    EXPECT_EQ(testing::sql_form(c.name, c.args), c.expected) << c.name;
  }
  for (const char* desktop : {"EMPTY_IF", "SWITCH", "BLANK", "SUBSTITUTE", "LEFT", "RIGHT", "MID"}) {
    EXPECT_EQ(find_formula_function(desktop)->sql_compiler(), nullptr) << desktop;
  }
}

}  // namespace
}  // namespace korvell::formula
