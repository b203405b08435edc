// Stored JSON form of a chart block's query and display:
//
//   AggregateSpec {"source": {"kind": "table", "table_id"}, "group_by": GroupBy|null,
//                  "metrics": [Metric...], "filter": FilterSpec|null,
//                  "series": {"field_id", "json_path": text|null, "limit": int|null}|null,
//                  "order": {"by", "direction", "metric_index": int|null}|null, "limit": int}
//   GroupBy       {"field_id", "json_path": text|null, "time_bucket": text|null,
//                  "found_by": true}               "found_by" left out when false
//   Metric        {"operation", "field_id": text|null, "json_path": text|null, "label",
//                  "expression": AggregateExpression}   "expression" left out when absent
//   AggregateExpression {"kind": "number", "value"}
//                     | {"kind": "aggregate", "operation", "field_id": text|null, "json_path": text|null}
//                     | {"kind": "binary", "operator", "left", "right"}
//   BlockDisplay  {"chart_kind", "title", "group_label", "series": [BlockSeries...],
//                  "hide_legend", "color_style"}   title, group_label, hide_legend left out
//                  when unset; color_style left out for the default palette
//   BlockSeries   {"label", "format": ValueFormat, "palette_slot", "axis"}  last two left out when unset
//   ValueFormat   {"style": "number"|"percent", "precision"} | {"style": "currency", "currency",
//                  "precision"} | {"style": "duration_ms"}   "precision" left out when unset
//
// The one refusal: a number expression that is NaN or infinite, at any depth.
// Identifiers, counts and ranges are written as held.
#pragma once

#include <optional>

#include "contract/interface/aggregate_spec.hpp"
#include "contract/interface/block_display.hpp"
#include "contract/interface/write_result.hpp"

namespace korvell::contract {

WriteResult write_aggregate_spec(const AggregateSpec& spec);
WriteResult write_aggregate_expression(const AggregateExpression& expression);
// Adds "display" to a block object under construction: null or the display object.
void write_block_display(platform::json::Object& block, const std::optional<BlockDisplay>& display);

}  // namespace korvell::contract
