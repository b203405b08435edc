#include "contract/interface/aggregate_writer.hpp"

#include <cmath>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"

namespace korvell::contract {

namespace json = platform::json;

namespace {

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

template <typename Int>
json::Value optional_uint(const std::optional<Int>& value) {
  return value ? json::Value(static_cast<std::uint64_t>(*value)) : json::Value(nullptr);
}

json::Value write_group_by(const GroupBy& group) {
  json::Object out{
      {"field_id", group.field_id},
      {"json_path", optional_text(group.json_path)},
      {"time_bucket", group.time_bucket ? json::Value(time_bucket_name(*group.time_bucket)) : json::Value(nullptr)},
  };
  if (group.found_by) out.append("found_by", true);
  return out;
}

WriteResult write_metric(const Metric& metric) {
  json::Object out{
      {"operation", metric_operation_name(metric.operation)},
      {"field_id", optional_text(metric.field_id)},
      {"json_path", optional_text(metric.json_path)},
      {"label", metric.label},
  };
  if (metric.expression) {
    WriteResult expression = write_aggregate_expression(*metric.expression);
    if (!expression) return expression;
    out.append("expression", std::move(*expression));
  }
  return out;
}

json::Value write_value_format(const ValueFormat& format) {
  json::Object out;
  auto add_precision = [&out](const std::optional<std::uint8_t>& precision) {
    if (precision) out.append("precision", static_cast<std::uint64_t>(*precision));
  };
  std::visit(
      [&](const auto& f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, NumberValueFormat>) {
          out.append("style", "number");
          add_precision(f.precision);
        } else if constexpr (std::is_same_v<T, PercentValueFormat>) {
          out.append("style", "percent");
          add_precision(f.precision);
        } else if constexpr (std::is_same_v<T, CurrencyValueFormat>) {
          out.append("style", "currency");
          out.append("currency", f.currency);
          add_precision(f.precision);
        } else {
          out.append("style", "duration_ms");
        }
      },
      format);
  return out;
}

json::Value write_block_series(const BlockSeries& series) {
  json::Object out{{"label", series.label}, {"format", write_value_format(series.format)}};
  if (series.palette_slot) out.append("palette_slot", static_cast<std::uint64_t>(*series.palette_slot));
  if (series.axis) out.append("axis", series_axis_name(*series.axis));
  return out;
}

}  // namespace

WriteResult write_aggregate_expression(const AggregateExpression& expression) {
  return std::visit(
      [](const auto& node) -> WriteResult {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, NumberExpression>) {
          if (!std::isfinite(node.value)) return std::unexpected(std::string(kAggregateNumberNotFinite));
          return json::Object{{"kind", "number"}, {"value", stored_float(node.value)}};
        } else if constexpr (std::is_same_v<T, AggregateLeaf>) {
          return json::Object{
              {"kind", "aggregate"},
              {"operation", metric_operation_name(node.operation)},
              {"field_id", optional_text(node.field_id)},
              {"json_path", optional_text(node.json_path)},
          };
        } else {
          WriteResult left = write_aggregate_expression(*node.left);
          if (!left) return left;
          WriteResult right = write_aggregate_expression(*node.right);
          if (!right) return right;
          return json::Object{
              {"kind", "binary"},
              {"operator", binary_operator_name(node.op)},
              {"left", std::move(*left)},
              {"right", std::move(*right)},
          };
        }
      },
      expression.node);
}

WriteResult write_aggregate_spec(const AggregateSpec& spec) {
  json::Array metrics;
  metrics.reserve(spec.metrics.size());
  for (const Metric& metric : spec.metrics) {
    WriteResult written = write_metric(metric);
    if (!written) return written;
    metrics.push_back(std::move(*written));
  }
  json::Value series(nullptr);
  if (spec.series) {
    series = json::Object{
        {"field_id", spec.series->field_id},
        {"json_path", optional_text(spec.series->json_path)},
        {"limit", optional_uint(spec.series->limit)},
    };
  }
  json::Value order(nullptr);
  if (spec.order) {
    order = json::Object{
        {"by", aggregate_order_by_name(spec.order->by)},
        {"direction", model::sort_direction_name(spec.order->direction)},
        {"metric_index", optional_uint(spec.order->metric_index)},
    };
  }
  return json::Object{
      {"source", json::Object{{"kind", "table"}, {"table_id", spec.source.table_id}}},
      {"group_by", spec.group_by ? write_group_by(*spec.group_by) : json::Value(nullptr)},
      {"metrics", std::move(metrics)},
      {"filter", write_optional_filter(spec.filter)},
      {"series", std::move(series)},
      {"order", std::move(order)},
      {"limit", spec.limit},
  };
}

void write_block_display(json::Object& block, const std::optional<BlockDisplay>& display) {
  if (!display) {
    block.set("display", nullptr);
    return;
  }
  json::Object out{{"chart_kind", chart_kind_name(display->chart_kind)}};
  if (display->title) out.append("title", *display->title);
  if (display->group_label) out.append("group_label", *display->group_label);
  json::Array series;
  series.reserve(display->series.size());
  for (const BlockSeries& entry : display->series) series.push_back(write_block_series(entry));
  out.append("series", std::move(series));
  if (display->hide_legend) out.append("hide_legend", *display->hide_legend);
  if (display->color_style != ColorStyle::Korvell) out.append("color_style", color_style_name(display->color_style));
  block.set("display", std::move(out));
}

}  // namespace korvell::contract
