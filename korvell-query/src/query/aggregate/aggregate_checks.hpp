// Checks of a chart block's aggregate spec against a table's fields, and the
// join that reads the elements of a JSON array as rows ("-" in a path), so a
// block can group by array elements and by the choices of multi-choice
// fields. Limits: 1 to 1000 rows, 1 to 8 metrics, series limit x row limit
// at most 10000, 256 elements per record.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "contract/interface/aggregate_spec.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"
#include "query/sql_fragment.hpp"

namespace korvell::query {

inline constexpr std::uint64_t kMaxAggregateRows = 1000;
inline constexpr std::size_t kMaxAggregateMetrics = 8;
inline constexpr std::uint32_t kDefaultSeriesLimit = 6;
inline constexpr std::uint64_t kMaxSeriesCells = 10000;
inline constexpr std::int64_t kMaxUnnestElements = 256;

struct UnnestPath {
  std::optional<std::string> prefix;  // pointer to the array
  std::optional<std::string> suffix;  // pointer inside each element
};

struct UnnestJoin {
  SqlFragment join;   // "JOIN json_each(...) AS u"
  SqlFragment value;  // "u.value" or "json_extract(u.value, ?)"
  std::int64_t max_elements = kMaxUnnestElements;
};

model::ModelResult<void> validate_aggregate_spec(const contract::AggregateSpec& spec,
                                                 std::span<const model::FieldDef> fields);
model::ModelResult<void> validate_metric(const contract::Metric& metric, std::span<const model::FieldDef> fields);
model::ModelResult<void> check_field_json_path(const std::optional<std::string>& json_path,
                                               const model::FieldDef& field, bool grouping);
model::ModelResult<std::size_t> count_unnest_segments(std::string_view json_path);
model::ModelResult<UnnestPath> split_unnest_path(std::string_view json_path);
model::ModelResult<UnnestJoin> json_unnest_join(const model::FieldDef& field, std::string_view json_path);

std::uint32_t series_limit_of(const contract::AggregateSeries& series);

}  // namespace korvell::query
