#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/error_hints.hpp"
#include "formula/stacked_steps.hpp"

namespace korvell::formula {
namespace {

FormulaError error_of(const std::string& text) {
  auto expr = parse_formula(text);
  EXPECT_FALSE(expr.has_value()) << text;
  return expr ? FormulaError{} : expr.error();
}

TEST(FormulaErrorHintsTest, SuggestionsAndHints) {
  struct Case {
    std::string text;
    std::string suggestion;  // "-" for none
    std::string hint;
  };
  const std::vector<Case> cases = {
      {"SUMM(1)", "Did you mean SUM(number, number, ...)?", "Check the function name SUMM."},
      {"CASE(true, 1, 2)", "Did you mean IF(condition, then, else)?", "Check the function name CASE."},
      {"iif(true, 1, 2)", "Did you mean IF(condition, then, else)?", "Check the function name iif."},
      {"QQQQQQQQQQQQQQQQQQQQ(1)", "Closest functions: SQRT, QUARTER, IF.",
       "Check the function name QQQQQQQQQQQQQQQQQQQQ."},
      {"field(\"email\")", "Reference a field by id in braces, for example {field_email}, not field(\"x\").",
       "Check the function name field."},
      {"{a} == 'won'", "Quote text with double quotes, for example \"won\".", "Check the character '''."},
      {"{a} || {b}", "Combine conditions with OR(a, b).", "Check the character '|'."},
      {"{a} && {b}", "Combine conditions with AND(a, b); a single & joins text.", "Check the character '&'."},
      {"$price", "Reference a field by id in braces, for example {field_email}.", "Check the character '$'."},
      {"1 % 2", "-", "Check the character '%'."},
      {"\"abc", "Close the text with a double quote.", "Close the text with a double quote."},
      {"{abc", "Close the field reference with }.", "Close the field reference with }."},
      {"Status == 1", "Reference a field by id in braces, for example {Status}, and quote text as \"Status\".",
       "Use {Status} for a field or \"Status\" for text."},
      {"x = 1", "Compare with ==, for example {status} == \"won\".", "Use == to compare two values."},
      {"IF(true, 1)", "Use IF(condition, then, else).", "Give IF 3 values."},
      {"CONCAT()", "Use CONCAT(value, value, ...).", "Give CONCAT 1 or more values."},
      {"FIRST_NONBLANK()", "Use FIRST_NONBLANK(step, step, ...).", "Give FIRST_NONBLANK at least one value."},
      {"FIRST_NONBLANK(1, 2, 3, 4, 5, 6, 7, 8, 9)", "Use FIRST_NONBLANK(step, step, ...).",
       "Give FIRST_NONBLANK 1 to 8 values."},
      {"(1 + 2", "Add ')' to close the '(' at position 0.", "Add a closing parenthesis."},
      {"1 + 2)", "Remove this ')' or add the '(' it should close.", "Remove the extra closing parenthesis."},
      {"1 +", "-", "Add a value after the operator."},
      {"", "-", "formula expression is empty"},
      {"1 2", "-", "syntax error at position 2: trailing input"},
  };
  for (const auto& c : cases) {
    const FormulaError e = error_of(c.text);
    const auto suggestion = formula_error_suggestion(e);
    EXPECT_EQ(suggestion.value_or("-"), c.suggestion) << c.text;
    EXPECT_EQ(formula_error_hint(e), c.hint) << c.text;
  }
}

TEST(FormulaErrorHintsTest, FullMessageEndsWithTheSyntaxSummary) {
  const std::string summary = formula_syntax_summary();
  EXPECT_EQ(formula_error_message(error_of("\"" + std::string(4095, 'a') + "\"")),
            "expression too long (4097 bytes, max 4096). " + summary);
  EXPECT_EQ(formula_error_message(error_of("x = 1")),
            "syntax error at position 2: expected '==' for equality, found '='. Compare with ==, for example "
            "{status} == \"won\". " +
                summary);
  EXPECT_TRUE(summary.ends_with("TITLE_SENIORITY, TITLE_DEPARTMENT, ISEMPTY, ISNULL."));
  EXPECT_TRUE(
      summary.starts_with("Field refs use {field_id} or {Field Name} in braces (not field(\"id\") or bare "
                          "names); text in double quotes; operators + - * / & == != < > <= >= ?? "));
}

TEST(FormulaErrorHintsTest, ClosestFunctionsAndFunctionLines) {
  EXPECT_EQ(closest_formula_function("ZZZZZZZZ"), nullptr);

  const auto* if_row = find_formula_function("IF");
  EXPECT_EQ(formula_function_line(*if_row),
            "IF(condition, then, else) -> the arguments' type. Returns `then` when the condition is true, else "
            "`else`.\n Example: IF(5 > 3, \"big\", \"small\") = \"big\".");
  const auto* lookup = find_formula_function("JSON_LOOKUP");
  EXPECT_TRUE(
      formula_function_line(*lookup).ends_with("Grid only: a formula using it cannot be filtered, sorted or charted."));
  EXPECT_EQ(formula_function_line(*lookup).find("Example"), std::string::npos);
  const auto* round = find_formula_function("ROUND");
  const std::string round_line = formula_function_line(*round);
  EXPECT_NE(round_line.find("Example: ROUND(2.5) = 3."), std::string::npos);
  EXPECT_EQ(round_line.find("3.14159"), std::string::npos);
  EXPECT_EQ(round_line.find("Grid only"), std::string::npos);
  for (const auto& row : formula_function_catalogue()) {
    if (row.implementation == FormulaFunctionImpl::DesktopOnly) {
      EXPECT_TRUE(formula_function_line(row).ends_with("cannot be filtered, sorted or charted.")) << row.name;
    }
  }
}

TEST(StackedStepsTest, SplitsOnlyWholeFirstNonblankCalls) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> steps;
  };
  const std::vector<Case> cases = {
      {"FIRST_NONBLANK({a}, {b})", std::vector<std::string>{"{a}", "{b}"}},
      {"first_nonblank( {a} ,\"x, y\", CONCAT(1, 2) )  ", std::vector<std::string>{"{a}", "\"x, y\"", "CONCAT(1, 2)"}},
      {"FIRST_NONBLANK()", std::vector<std::string>{""}},
      {"FIRST_NONBLANK({a}, , {b})", std::vector<std::string>{"{a}", "", "{b}"}},
      {"FIRST_NONBLANK({a}, {b}) & \"x\"", std::nullopt},
      {"FIRST_NONBLANK({a}, {b}", std::nullopt},
      {"COALESCE({a}, {b})", std::nullopt},
      {"FIRST_NONBLANK({a}, \"x", std::nullopt},
      {"{a} ?? {b}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(first_nonblank_steps(c.text), c.steps) << c.text;
  const std::vector<std::string> steps{"{a}", "\"x\""};
  EXPECT_EQ(first_nonblank_text(steps), "FIRST_NONBLANK({a}, \"x\")");
}

TEST(StackedStepsTest, UnknownFieldProblem) {
  const std::vector<std::string> names{"Email", "Company", "Full Name"};
  auto problem = unknown_field_problem("LEN({Emial}) > 0", "Emial", names);
  EXPECT_EQ(problem.position, 4u);
  EXPECT_EQ(problem.message, "this table has no field 'Emial'");
  EXPECT_EQ(problem.hint, "Did you mean {Email}? Fields: {Email}, {Company}, {Full Name}.");
  EXPECT_EQ(problem.code, "unknown_field");

  auto far = unknown_field_problem("{x}", "Revenue", names);
  EXPECT_EQ(far.position, std::nullopt);
  EXPECT_EQ(far.hint, "Fields: {Email}, {Company}, {Full Name}.");

  std::vector<std::string> many;
  for (int i = 0; i < 41; ++i) many.push_back("f" + std::to_string(i));
  auto listed = unknown_field_problem("{zzzz}", "zzzz", many);
  EXPECT_TRUE(listed.hint.ends_with("{f39}, and 1 more.")) << listed.hint;
  EXPECT_EQ(listed.position, 0u);
}

}  // namespace
}  // namespace korvell::formula
