// The analytic query of a chart block: which table, how its records are
// grouped and split into series, what is computed per group, and how many
// result rows come back. Limits are stated by the schema, not held here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/filter_spec.hpp"
#include "model/indirect.hpp"
#include "model/sort_spec.hpp"

namespace korvell::contract {

struct AggregateSource {
  std::string table_id;  // the only source kind is a table
  bool operator==(const AggregateSource&) const = default;
};

enum class TimeBucket : std::uint8_t { Day, Week, Month, Quarter, Year };

struct GroupBy {
  std::string field_id;
  std::optional<std::string> json_path;  // may end in "/-" to unnest one array
  std::optional<TimeBucket> time_bucket;
  // On a waterfall's merged column: one group per step that found the result.
  bool found_by = false;
  bool operator==(const GroupBy&) const = default;
};

enum class MetricOperation : std::uint8_t {
  Count,
  CountNonEmpty,
  CountDistinct,
  Sum,
  Average,
  Min,
  Max,
  Median,
  Calculated,
};

enum class BinaryOperator : std::uint8_t { Add, Subtract, Multiply, Divide };

struct AggregateExpression;

struct NumberExpression {
  double value = 0;
  bool operator==(const NumberExpression&) const = default;
};

struct AggregateLeaf {
  MetricOperation operation = MetricOperation::Count;
  std::optional<std::string> field_id;
  std::optional<std::string> json_path;
  bool operator==(const AggregateLeaf&) const = default;
};

struct BinaryExpression {
  BinaryOperator op = BinaryOperator::Add;
  model::Indirect<AggregateExpression> left;
  model::Indirect<AggregateExpression> right;
  bool operator==(const BinaryExpression&) const = default;
};

// Arithmetic over aggregates.
struct AggregateExpression {
  std::variant<NumberExpression, AggregateLeaf, BinaryExpression> node;
  bool operator==(const AggregateExpression&) const = default;
};

struct Metric {
  MetricOperation operation = MetricOperation::Count;
  std::optional<std::string> field_id;   // absent for calculated metrics
  std::optional<std::string> json_path;  // pointer to a scalar inside a JSON field
  std::string label;
  std::optional<AggregateExpression> expression;  // the arithmetic of a calculated metric
  bool operator==(const Metric&) const = default;
};

struct AggregateSeries {
  std::string field_id;
  std::optional<std::string> json_path;
  std::optional<std::uint32_t> limit;  // largest number of series
  bool operator==(const AggregateSeries&) const = default;
};

enum class AggregateOrderBy : std::uint8_t { Group, Metric };

struct AggregateOrder {
  AggregateOrderBy by = AggregateOrderBy::Group;
  model::SortDirection direction = model::SortDirection::Asc;
  std::optional<std::uint64_t> metric_index;  // set when ordering by a metric
  bool operator==(const AggregateOrder&) const = default;
};

struct AggregateSpec {
  AggregateSource source;
  std::optional<GroupBy> group_by;
  std::vector<Metric> metrics;
  std::optional<model::FilterSpec> filter;
  std::optional<AggregateSeries> series;
  std::optional<AggregateOrder> order;
  std::uint64_t limit = 0;  // largest number of result rows
  bool operator==(const AggregateSpec&) const = default;
};

// Stored texts of the enumerations above.
std::string_view time_bucket_name(TimeBucket bucket);               // "day" ... "year"
std::string_view metric_operation_name(MetricOperation operation);  // "count" ... "calculated"
std::string_view binary_operator_name(BinaryOperator op);           // "add" ... "divide"
std::string_view aggregate_order_by_name(AggregateOrderBy by);      // "group", "metric"

}  // namespace korvell::contract
