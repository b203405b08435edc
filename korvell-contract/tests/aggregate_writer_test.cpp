#include "contract/interface/aggregate_writer.hpp"

#include <gtest/gtest.h>

#include "interface_fixtures.hpp"
#include "platform/json/write.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;
using testing::binary_expr;
using testing::count_query;
using testing::number_expr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string written(const AggregateSpec& spec) {
  auto out = write_aggregate_spec(spec);
  return out ? json::write(*out) : "error: " + out.error();
}

TEST(AggregateWriter, BareQueryWritesNullsAndLimit) {
  EXPECT_EQ(written(count_query("t1", 20)),
            R"({"source":{"kind":"table","table_id":"t1"},"group_by":null,)"
            R"("metrics":[{"operation":"count","field_id":null,"json_path":null,"label":"Rows"}],)"
            R"("filter":null,"series":null,"order":null,"limit":20})");
}

TEST(AggregateWriter, FullQuery) {
  AggregateSpec spec = count_query();
  spec.group_by = GroupBy{"f1", "/tags/-", TimeBucket::Quarter, true};
  spec.metrics.push_back(Metric{MetricOperation::Sum, "f2", "/amount", "Total", std::nullopt});
  spec.filter = model::FilterSpec{};
  spec.series = AggregateSeries{"f3", std::nullopt, 6};
  spec.order = AggregateOrder{AggregateOrderBy::Metric, model::SortDirection::Desc, 1};
  EXPECT_EQ(written(spec),
            R"({"source":{"kind":"table","table_id":"t1"},)"
            R"("group_by":{"field_id":"f1","json_path":"/tags/-","time_bucket":"quarter","found_by":true},)"
            R"("metrics":[{"operation":"count","field_id":null,"json_path":null,"label":"Rows"},)"
            R"({"operation":"sum","field_id":"f2","json_path":"/amount","label":"Total"}],)"
            R"("filter":{"root":{"combinator":"and","items":[]}},)"
            R"("series":{"field_id":"f3","json_path":null,"limit":6},)"
            R"("order":{"by":"metric","direction":"desc","metric_index":1},"limit":50})");
}

TEST(AggregateWriter, GroupingWithoutBucketOrFoundBy) {
  AggregateSpec spec = count_query();
  spec.group_by = GroupBy{"f1", std::nullopt, std::nullopt, false};
  spec.series = AggregateSeries{"f3", "/x", std::nullopt};
  spec.order = AggregateOrder{AggregateOrderBy::Group, model::SortDirection::Asc, std::nullopt};
  const std::string text = written(spec);
  EXPECT_NE(text.find(R"("group_by":{"field_id":"f1","json_path":null,"time_bucket":null})"), std::string::npos);
  EXPECT_NE(text.find(R"("series":{"field_id":"f3","json_path":"/x","limit":null})"), std::string::npos);
  EXPECT_NE(text.find(R"("order":{"by":"group","direction":"asc","metric_index":null})"), std::string::npos);
}

TEST(AggregateWriter, CalculatedMetricCarriesItsExpression) {
  AggregateSpec spec = count_query();
  spec.metrics = {Metric{
      MetricOperation::Calculated, std::nullopt, std::nullopt, "Ratio",
      binary_expr(BinaryOperator::Divide, AggregateExpression{AggregateLeaf{MetricOperation::Sum, "f2", std::nullopt}},
                  number_expr(2))}};
  EXPECT_NE(
      written(spec).find(R"("metrics":[{"operation":"calculated","field_id":null,"json_path":null,"label":"Ratio",)"
                         R"("expression":{"kind":"binary","operator":"divide",)"
                         R"("left":{"kind":"aggregate","operation":"sum","field_id":"f2","json_path":null},)"
                         R"("right":{"kind":"number","value":2.0}}}])"),
      std::string::npos);
}

TEST(AggregateWriter, NonFiniteNumberFailsTheWholeQueryAtAnyDepth) {
  const std::vector<AggregateExpression> expressions = {
      number_expr(kNaN),
      number_expr(-std::numeric_limits<double>::infinity()),
      binary_expr(BinaryOperator::Add, number_expr(1),
                  binary_expr(BinaryOperator::Multiply, number_expr(2),
                              binary_expr(BinaryOperator::Subtract, number_expr(kNaN), number_expr(3)))),
  };
  for (const AggregateExpression& expression : expressions) {
    AggregateSpec spec = count_query();
    spec.metrics.push_back(Metric{MetricOperation::Calculated, std::nullopt, std::nullopt, "X", expression});
    auto out = write_aggregate_spec(spec);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(), "aggregate number must be finite");
    EXPECT_EQ(write_aggregate_expression(expression).error(), "aggregate number must be finite");
  }
}

TEST(AggregateWriter, Displays) {
  struct Case {
    std::optional<BlockDisplay> display;
    std::string expected;
  };
  BlockDisplay full;
  full.chart_kind = ChartKind::Pie;
  full.title = "Deals";
  full.group_label = "Stage";
  full.series = {
      BlockSeries{"Amount", CurrencyValueFormat{"EUR", 2}, 0, SeriesAxis::Right},
      BlockSeries{"Share", PercentValueFormat{0}, std::nullopt, std::nullopt},
      BlockSeries{"Count", NumberValueFormat{}, std::nullopt, SeriesAxis::Left},
      BlockSeries{"Time", DurationMsValueFormat{}, 4, std::nullopt},
  };
  full.hide_legend = false;
  full.color_style = ColorStyle::Blues;
  BlockDisplay minimal;
  minimal.chart_kind = ChartKind::Kpi;
  const std::vector<Case> cases = {
      {std::nullopt, R"({"display":null})"},
      {minimal, R"({"display":{"chart_kind":"kpi","series":[]}})"},
      {full,
       R"({"display":{"chart_kind":"pie","title":"Deals","group_label":"Stage","series":[)"
       R"({"label":"Amount","format":{"style":"currency","currency":"EUR","precision":2},"palette_slot":0,"axis":"right"},)"
       R"({"label":"Share","format":{"style":"percent","precision":0}},)"
       R"({"label":"Count","format":{"style":"number"},"axis":"left"},)"
       R"({"label":"Time","format":{"style":"duration_ms"},"palette_slot":4}],)"
       R"("hide_legend":false,"color_style":"blues"}})"},
  };
  for (const Case& c : cases) {
    json::Object block;
    write_block_display(block, c.display);
    EXPECT_EQ(json::write(block), c.expected);
  }
}

}  // namespace
}  // namespace korvell::contract
