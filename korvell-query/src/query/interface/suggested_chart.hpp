// The chart block that the suggested-dashboard tool adds to a new page for
// a table: one metric, an optional grouping, bar charts ordered by the
// metric. Placement, section and size are left to the tool's own rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contract/interface/interface_document.hpp"
#include "model/field_def.hpp"

namespace korvell::query {

struct SuggestedChartBlock {
  std::string title;
  contract::ChartContent content;
};

SuggestedChartBlock build_suggested_chart_block(std::string_view table_id, std::string_view title,
                                                contract::ChartKind kind, contract::MetricOperation operation,
                                                const model::FieldDef* field,
                                                const std::optional<contract::GroupBy>& grouping);

}  // namespace korvell::query
