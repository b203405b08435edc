#include <gtest/gtest.h>

#include <string>

#include "formula/catalogue.hpp"
#include "formula/evaluator.hpp"
#include "formula/parser.hpp"
#include "model/cell_value.hpp"

namespace korvell::formula {
namespace {

// How an example shows its result: texts in double quotes, the rest as plain text.
std::string shown(const FormulaValue& value) {
  if (const auto* text = value.if_text()) return "\"" + *text + "\"";
  return model::value_to_text(value);
}

TEST(CatalogueTextsTest, EveryExampleGivesTheResultItShows) {
  std::size_t examples = 0;
  for (const auto& row : formula_function_catalogue()) {
    for (const auto& example : row.examples()) {
      ++examples;
      auto expr = parse_formula(std::string(example.formula));
      ASSERT_TRUE(expr.has_value()) << example.formula;
      auto value = eval_formula_expr(*expr, FormulaRow{}, 0);
      ASSERT_TRUE(value.has_value()) << example.formula << ": " << value.error().to_string();
      EXPECT_EQ(shown(*value), example.result) << example.formula;
    }
  }
  EXPECT_GT(examples, 60u);
}

TEST(CatalogueTextsTest, EveryRowHasItsTexts) {
  for (const auto& row : formula_function_catalogue()) {
    EXPECT_FALSE(row.description().empty()) << row.name;
    EXPECT_FALSE(row.blank_note().empty()) << row.name;
    EXPECT_LE(row.examples().size(), 2u) << row.name;
    EXPECT_LE(row.aliases().size(), 6u) << row.name;
  }
  EXPECT_TRUE(find_formula_function("RUN_STATE")->description().ends_with("Desktop only in filters and charts."));
}

TEST(CatalogueBodiesTest, EveryRowHasTheBodiesItsImplementationNames) {
  for (const auto& row : formula_function_catalogue()) {
    const bool special = row.implementation == FormulaFunctionImpl::Special;
    const bool with_sql =
        row.implementation == FormulaFunctionImpl::WithSql || row.implementation == FormulaFunctionImpl::WithDateSql;
    EXPECT_EQ(row.evaluator() != nullptr, !special) << row.name;
    EXPECT_EQ(row.sql_compiler() != nullptr, with_sql) << row.name;
  }
}

}  // namespace
}  // namespace korvell::formula
