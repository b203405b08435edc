// The API form that agents see of a written document must be accepted by the
// schema the same agents are given.
#include <gtest/gtest.h>

#include "contract/interface/camel_case_keys.hpp"
#include "contract/interface/document_writer.hpp"
#include "contract/interface_schema/component_schema.hpp"
#include "interface_fixtures.hpp"
#include "platform/json/write.hpp"
#include "schema_check.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;
using testing::block;

model::FilterSpec sample_filter() {
  model::FilterSpec filter;
  filter.root.items.push_back(model::FilterCondition{
      "f1", model::FilterOperator::Between, model::FilterValue::DateRange{"2026-01-01", "2026-03-31"}, std::nullopt});
  model::FilterGroup nested;
  nested.combinator = model::FilterCombinator::Or;
  nested.items.push_back(
      model::FilterCondition{"f2", model::FilterOperator::IsAnyOf, model::FilterValue::TextList{{"a", "b"}}, "/tags"});
  filter.root.groups.push_back(nested);
  return filter;
}

InterfacePage every_kind_page() {
  AggregateSpec query = testing::count_query("t1", 500);
  query.group_by = GroupBy{"f1", std::nullopt, TimeBucket::Week, true};
  query.metrics.push_back(
      Metric{MetricOperation::Calculated, std::nullopt, std::nullopt, "Ratio",
             testing::binary_expr(BinaryOperator::Divide,
                                  AggregateExpression{AggregateLeaf{MetricOperation::Sum, "f2", std::nullopt}},
                                  testing::number_expr(3))});
  query.filter = sample_filter();
  query.series = AggregateSeries{"f3", std::nullopt, 12};
  query.order = AggregateOrder{AggregateOrderBy::Metric, model::SortDirection::Desc, 1};
  BlockDisplay display;
  display.chart_kind = ChartKind::Line;
  display.title = "Trend";
  display.series = {BlockSeries{"Total", CurrencyValueFormat{"USD", 2}, 3, std::nullopt}};
  display.hide_legend = true;
  display.color_style = ColorStyle::Greens;

  InterfaceBlock chart = block("b1", ChartContent{query, display});
  chart.layout = BlockLayout{1, 1, 6, 2, true};
  chart.use_page_filter = false;
  chart.section_id = "s1";

  TableBlockSource source;
  source.table_id = "t1";
  source.field_ids = {"f1", "f2"};
  source.filter = sample_filter();
  source.sort = model::SortSpec{{{"f1", model::SortDirection::Asc, "/name"}}};
  source.page_size = 25;

  FilterControlContent control;
  control.bindings = {{"b1", "t1"}, {"b2", "t1"}};
  control.filter = sample_filter();

  SectionContent section;
  section.description = "Pipeline";
  section.filter = sample_filter();

  InterfacePage page;
  page.id = "p1";
  page.name = "Overview";
  page.source_table_id = "t1";
  page.filter = sample_filter();
  page.blocks = {chart,
                 block("b2", TableContent{source}, 1),
                 block("b3", TextContent{"Notes"}, 2),
                 block("b4", control, 3),
                 block("s1", section, 4),
                 block("b6", UnsupportedContent{testing::parse(R"({"kind":"map","map_style":"dark"})")}, 5)};
  return page;
}

TEST(ApiFormSchema, WrittenDocumentsConformToTheServedSchema) {
  Interface document;
  document.id = "i1";
  document.workspace_id = "w1";
  document.name = "Sales";
  auto api = write_interface_document(document);
  ASSERT_TRUE(api.has_value());
  camel_case_keys(*api);
  auto page = page_api_form(every_kind_page());
  ASSERT_TRUE(page.has_value()) << page.error();
  api->as_object().find("pages")->as_array().push_back(*page);

  EXPECT_TRUE(testing::schema_accepts(component_schema("StoredInterface"), *api)) << json::write(*api);
  EXPECT_TRUE(
      testing::schema_accepts(component_schema("InterfaceUpdate"), json::Object{{"pages", json::Array{*page}}}));

  // Every known block alone is a block that may be written.
  const auto& blocks = page->get("blocks")->as_array();
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
    EXPECT_TRUE(testing::schema_accepts(component_schema("InterfaceKnownBlock"), blocks[i])) << json::write(blocks[i]);
  }
  EXPECT_FALSE(testing::schema_accepts(component_schema("InterfaceKnownBlock"), blocks.back()));
}

}  // namespace
}  // namespace korvell::contract
