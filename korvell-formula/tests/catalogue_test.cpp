#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "formula/catalogue.hpp"

namespace korvell::formula {
namespace {

TEST(CatalogueTest, RowsAreWellFormed) {
  const auto rows = formula_function_catalogue();
  ASSERT_EQ(rows.size(), 74u);
  EXPECT_EQ(rows.front().name, "IF");
  EXPECT_EQ(rows.back().name, "TITLE_DEPARTMENT");
  std::set<std::string_view> names;
  std::size_t with_sql = 0;
  std::size_t with_date_sql = 0;
  std::size_t special = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    EXPECT_EQ(row.index(), i);
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_LE(row.min_args, row.max_args) << row.name;
    for (const char c : row.name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '_') << row.name;
    EXPECT_TRUE(row.signature.starts_with(std::string(row.name) + "(")) << row.name;
    with_sql += row.implementation == FormulaFunctionImpl::WithSql;
    with_date_sql += row.implementation == FormulaFunctionImpl::WithDateSql;
    special += row.implementation == FormulaFunctionImpl::Special;
    EXPECT_LE(row.aliases().size(), 6u) << row.name;
    EXPECT_LE(row.examples().size(), 2u) << row.name;
  }
  EXPECT_EQ(with_sql, 22u);
  EXPECT_EQ(with_date_sql, 7u);
  EXPECT_EQ(special, 3u);
}

TEST(CatalogueTest, LookupIgnoresAsciiCaseAndKnowsTwoExtraNames) {
  struct Case {
    std::string name;
    std::string found;  // empty: none
  };
  const std::vector<Case> cases = {
      {"ISBLANK", "ISBLANK"},
      {"isBlank", "ISBLANK"},
      {"isempty", "ISBLANK"},
      {"IsNull", "ISBLANK"},
      {"ISBLANK1", ""},
      {"IIF", ""},
      {"sum", "SUM"},
      {"first_nonblank", "FIRST_NONBLANK"},
      {"", ""},
      {"ſum", ""},
  };
  for (const auto& c : cases) {
    const auto* row = find_formula_function(c.name);
    EXPECT_EQ(row ? std::string(row->name) : std::string(), c.found) << c.name;
  }
}

TEST(CatalogueTest, ArgumentRangesAsTheyAreStated) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"IF", "3"}, {"CONCAT", "1 or more"}, {"FIRST_NONBLANK", "1 to 8"}, {"BLANK", "0"}, {"SWITCH", "3 or more"},
  };
  for (const auto& c : cases) EXPECT_EQ(find_formula_function(c.name)->expected_args_text(), c.expected) << c.name;
  EXPECT_FALSE(find_formula_function("SQRT")->accepts_arg_count(2));
  EXPECT_TRUE(find_formula_function("SUM")->accepts_arg_count(100));
}

}  // namespace
}  // namespace korvell::formula
