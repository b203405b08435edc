// The "Value" part of an enrichment column reads the member of
// "_korvell_result" that the column's method declares; filters, sorts and
// aggregates offered on that part then find the answers.
#include <gtest/gtest.h>

#include "../../korvell-connector-kit/tests/waterfall_fixtures.hpp"
#include "query/aggregate/aggregate_checks.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "record_fixture.hpp"

namespace korvell::query {
namespace {

using connector_kit::testing::enrichment_field;
using Op = model::FilterOperator;

class EnrichmentValuePart : public ::testing::Test {
 protected:
  void SetUp() override { connector_kit::testing::install_test_catalog(); }
};

TEST_F(EnrichmentValuePart, PathFollowsTheMethodsDeclaredResult) {
  struct Case {
    std::string provider;
    std::string method;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"finder_a", "find_email", "/_korvell_result/email"}, {"verifier", "verify", "/_korvell_result/verdict"},
      {"finder_b", "find_phone", "/_korvell_result/phone"}, {"finder_a", "lookup", "/_korvell_result/value"},
      {"finder_a", "plain", "/_korvell_result/value"},      {"finder_a", "missing", "/_korvell_result/value"},
      {"unhooked", "find_email", "/_korvell_result/value"}, {"nobody", "find_email", "/_korvell_result/value"},
  };
  for (const auto& c : cases) {
    const auto parts = field_filter_parts(enrichment_field("enr", c.provider, c.method));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1].label, "Value");
    EXPECT_EQ(parts[1].path, c.path) << c.provider << " " << c.method;
  }
}

TEST_F(EnrichmentValuePart, FilterSortAndAggregateReadTheDeclaredMember) {
  const std::vector<model::FieldDef> fields = {enrichment_field("enr", "finder_a", "find_email")};
  const std::string path = field_filter_parts(fields[0])[1].path;
  testing::RecordFixture db;
  auto cell = [](std::string_view email) {
    return R"({"enr":"{\"_korvell_outcome\":\"valid\",\"_korvell_result\":{\"email\":\")" + std::string(email) +
           R"(\",\"value\":\"ignored\"}}"})";
  };
  db.add("r1", 0, cell("b@x.co"));
  db.add("r2", 1, R"({"enr":"{\"_korvell_outcome\":\"not_found\",\"_korvell_result\":{}}"})");
  db.add("r3", 2, cell("a@x.co"));

  model::FilterGroup filter;
  filter.items = {model::FilterCondition{"enr", Op::IsNotEmpty, model::FilterValue::None{}, path}};
  ASSERT_TRUE(validate_filter(filter, fields));
  auto where = compile_filter_where(filter, fields, {});
  ASSERT_TRUE(where) << where.error().message();
  EXPECT_EQ(db.ids(*where), (std::vector<std::string>{"r1", "r3"}));

  const std::vector<model::SortKey> sort = {{"enr", model::SortDirection::Asc, path}};
  ASSERT_TRUE(validate_sort_keys(sort, fields));
  auto query = compile_record_query_sql({}, sort, fields, {});
  ASSERT_TRUE(query) << query.error().message();
  EXPECT_EQ(db.ids({"1", {}}, query->order_by, query->order_params), (std::vector<std::string>{"r3", "r1", "r2"}));

  EXPECT_TRUE(check_field_json_path(path, fields[0], /*grouping=*/true));
  EXPECT_FALSE(check_field_json_path("/_korvell_result/value", fields[0], /*grouping=*/true));
}

}  // namespace
}  // namespace korvell::query
