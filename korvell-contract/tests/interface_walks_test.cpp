#include <gtest/gtest.h>

#include "contract/interface/aggregate_failure_code.hpp"
#include "contract/interface/chart_query.hpp"
#include "contract/interface/filter_walk.hpp"
#include "contract/interface/json_depth.hpp"
#include "interface_fixtures.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;
using model::FilterCondition;
using model::FilterGroup;

FilterCondition condition(std::string field) {
  return FilterCondition{std::move(field), model::FilterOperator::IsNotEmpty, model::FilterValue::None{}, std::nullopt};
}

// items c1, c2; sub-groups G1 (c3; sub-group G2 with c4) and G3 (c5).
FilterGroup sample_tree() {
  FilterGroup g2;
  g2.items = {condition("c4")};
  FilterGroup g1;
  g1.items = {condition("c3")};
  g1.groups = {g2};
  FilterGroup g3;
  g3.items = {condition("c5")};
  FilterGroup root;
  root.combinator = model::FilterCombinator::Or;
  root.items = {condition("c1"), condition("c2")};
  root.groups = {g1, g3};
  return root;
}

TEST(FilterWalk, VisitsItemsBeforeSubGroupsDepthFirst) {
  const FilterGroup tree = sample_tree();
  FilterConditionWalk walk = all_filter_conditions(tree);
  std::vector<std::string> seen;
  while (const FilterCondition* c = next_filter_condition(walk)) seen.push_back(c->field_id);
  EXPECT_EQ(seen, (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5"}));
  EXPECT_EQ(walk.next(), nullptr);
}

TEST(FilterWalk, SkipAndNthAgreeWithStepping) {
  const FilterGroup tree = sample_tree();
  const std::vector<std::string> order = {"c1", "c2", "c3", "c4", "c5"};
  for (std::size_t n = 0; n < order.size(); ++n) {
    FilterConditionWalk walk(tree);
    EXPECT_EQ(walk.nth(n)->field_id, order[n]);
    FilterConditionWalk skipping(tree);
    skipping.skip(n);
    EXPECT_EQ(skipping.next()->field_id, order[n]);
  }
  FilterConditionWalk past_end(tree);
  EXPECT_EQ(past_end.nth(5), nullptr);
  FilterGroup empty_nest;
  empty_nest.groups.resize(2);
  FilterConditionWalk nothing(empty_nest);
  EXPECT_EQ(nothing.next(), nullptr);
}

TEST(AggregateFailureCode, ParsesExactTexts) {
  struct Case {
    std::string text;
    std::optional<AggregateFailureCode> code;
    std::uint16_t status;
  };
  const std::vector<Case> cases = {
      {"aggregate_formula_override", AggregateFailureCode::FormulaOverride, 422},
      {"aggregate-scan-ceiling", AggregateFailureCode::ScanCeiling, 422},
      {"aggregate-timeout", AggregateFailureCode::Timeout, 504},
      {"aggregate-overflow", AggregateFailureCode::Overflow, 422},
      {"invalid_request", AggregateFailureCode::InvalidRequest, 422},
      {"not_found", AggregateFailureCode::NotFound, 404},
      {"aggregate-json-path-overflow", AggregateFailureCode::JsonPathOverflow, 422},
      {"aggregate-unavailable", AggregateFailureCode::Unavailable, 503},
      {"aggregate_timeout", std::nullopt, 0},
      {"NOT_FOUND", std::nullopt, 0},
      {"not_found ", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_aggregate_failure_code(c.text), c.code) << c.text;
    if (c.code) {
      EXPECT_EQ(aggregate_failure_code_text(*c.code), c.text);
      EXPECT_EQ(aggregate_failure_http_status(*c.code), c.status);
    }
  }
}

TEST(ChartQuery, PieChartsAskForAtMostEightSlices) {
  struct Case {
    std::optional<ChartKind> kind;
    std::uint64_t stored;
    std::uint64_t asked;
  };
  const std::vector<Case> cases = {
      {ChartKind::Pie, 20, 8},  {ChartKind::Pie, 5, 5}, {ChartKind::Pie, 8, 8},
      {ChartKind::Bar, 20, 20}, {std::nullopt, 20, 20},
  };
  for (const Case& c : cases) {
    ChartContent chart{testing::count_query("t1", c.stored), std::nullopt};
    chart.query.group_by = GroupBy{"f1", std::nullopt, TimeBucket::Month, false};
    if (c.kind)
      chart.display = BlockDisplay{*c.kind, std::nullopt, std::nullopt, {}, std::nullopt, ColorStyle::Korvell};
    const InterfaceBlockContent content = chart;
    std::optional<AggregateSpec> asked = block_aggregate_spec(content);
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->limit, c.asked);
    AggregateSpec expected = chart.query;
    expected.limit = c.asked;
    EXPECT_EQ(*asked, expected);
    EXPECT_EQ(std::get<ChartContent>(content).query.limit, c.stored);
  }
  for (const InterfaceBlockContent& other :
       {InterfaceBlockContent{TableContent{}}, InterfaceBlockContent{TextContent{"x"}},
        InterfaceBlockContent{FilterControlContent{}}, InterfaceBlockContent{SectionContent{}}}) {
    EXPECT_EQ(block_aggregate_spec(other), std::nullopt);
  }
}

json::Value nested_arrays(std::size_t levels, json::Value inner) {
  json::Value value = std::move(inner);
  for (std::size_t i = 0; i < levels; ++i) {
    json::Array wrapper;
    wrapper.push_back(std::move(value));
    value = json::Value(std::move(wrapper));
  }
  return value;
}

TEST(JsonDepth, BoundIsThirtyTwoLevels) {
  EXPECT_TRUE(within_json_depth_limit(nested_arrays(32, json::Value(1)), 0));
  EXPECT_FALSE(within_json_depth_limit(nested_arrays(33, json::Value(1)), 0));
  EXPECT_TRUE(within_json_depth_limit(nested_arrays(32, json::Value(json::Array{})), 0));
  EXPECT_FALSE(within_json_depth_limit(nested_arrays(33, json::Value(json::Array{})), 0));
  json::Value objects = json::Value(1);
  for (int i = 0; i < 33; ++i) {
    json::Object wrapper;
    wrapper.append("k", std::move(objects));
    objects = json::Value(std::move(wrapper));
  }
  EXPECT_FALSE(within_json_depth_limit(objects, 0));
  EXPECT_TRUE(within_json_depth_limit(*objects.as_object().find("k"), 0));
  // A deep value far past the bound is refused without walking all of it.
  EXPECT_FALSE(within_json_depth_limit(nested_arrays(5000, json::Value(nullptr)), 0));
}

}  // namespace
}  // namespace korvell::contract
