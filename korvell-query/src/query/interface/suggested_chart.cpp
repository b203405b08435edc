#include "query/interface/suggested_chart.hpp"

#include "platform/unicode/text_length.hpp"

namespace korvell::query {

SuggestedChartBlock build_suggested_chart_block(std::string_view table_id, std::string_view title,
                                                contract::ChartKind kind, contract::MetricOperation operation,
                                                const model::FieldDef* field,
                                                const std::optional<contract::GroupBy>& grouping) {
  SuggestedChartBlock out;
  out.title = std::string(platform::unicode::truncate_chars(title, 64));
  contract::AggregateSpec& query = out.content.query;
  query.source.table_id = std::string(table_id);
  contract::Metric metric;
  metric.operation = operation;
  if (field != nullptr) metric.field_id = field->id;
  metric.label = field != nullptr ? field->label : "Rows";
  query.metrics = {metric};
  query.group_by = grouping;
  query.limit = grouping ? 24 : 1;
  if (kind == contract::ChartKind::Bar) {
    query.order = contract::AggregateOrder{contract::AggregateOrderBy::Metric, model::SortDirection::Desc, 0};
  }
  contract::BlockDisplay display;
  display.chart_kind = kind;
  display.series = {contract::BlockSeries{metric.label, contract::NumberValueFormat{}, std::nullopt, std::nullopt}};
  out.content.display = display;
  return out;
}

}  // namespace korvell::query
