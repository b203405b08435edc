#include "contract/interface/chart_query.hpp"

#include <algorithm>

namespace korvell::contract {

std::optional<AggregateSpec> block_aggregate_spec(const InterfaceBlockContent& content) {
  const auto* chart = std::get_if<ChartContent>(&content);
  if (chart == nullptr) return std::nullopt;
  AggregateSpec spec = chart->query;
  if (chart->display && chart->display->chart_kind == ChartKind::Pie) {
    spec.limit = std::min(spec.limit, kPieChartMaxSlices);
  }
  return spec;
}

}  // namespace korvell::contract
