// The stored texts of the interface enumerations, in declaration order.
#include <array>
#include <string_view>

#include "contract/interface/aggregate_spec.hpp"
#include "contract/interface/block_display.hpp"
#include "contract/interface/interface_document.hpp"

namespace korvell::contract {

namespace {

template <typename Enum, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, Enum value) {
  return names[static_cast<std::size_t>(value)];
}

constexpr std::array<std::string_view, 5> kTimeBuckets = {"day", "week", "month", "quarter", "year"};
constexpr std::array<std::string_view, 9> kMetricOperations = {
    "count", "count_non_empty", "count_distinct", "sum", "average", "min", "max", "median", "calculated"};
constexpr std::array<std::string_view, 4> kBinaryOperators = {"add", "subtract", "multiply", "divide"};
constexpr std::array<std::string_view, 2> kOrderBy = {"group", "metric"};
constexpr std::array<std::string_view, 5> kChartKinds = {"kpi", "bar", "line", "area", "pie"};
constexpr std::array<std::string_view, 5> kColorStyles = {"korvell", "greens", "yellows", "reds", "blues"};
constexpr std::array<std::string_view, 2> kAxes = {"left", "right"};
constexpr std::array<std::string_view, 2> kPageTypes = {"dashboard", "record_explorer"};

}  // namespace

std::string_view time_bucket_name(TimeBucket bucket) { return name_in(kTimeBuckets, bucket); }
std::string_view metric_operation_name(MetricOperation operation) { return name_in(kMetricOperations, operation); }
std::string_view binary_operator_name(BinaryOperator op) { return name_in(kBinaryOperators, op); }
std::string_view aggregate_order_by_name(AggregateOrderBy by) { return name_in(kOrderBy, by); }
std::string_view chart_kind_name(ChartKind kind) { return name_in(kChartKinds, kind); }
std::string_view color_style_name(ColorStyle style) { return name_in(kColorStyles, style); }
std::string_view series_axis_name(SeriesAxis axis) { return name_in(kAxes, axis); }
std::string_view page_type_name(PageType type) { return name_in(kPageTypes, type); }

}  // namespace korvell::contract
