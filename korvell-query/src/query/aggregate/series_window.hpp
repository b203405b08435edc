// The window SQL around a grouped aggregate query: it ranks the groups (and
// the series values under them) by the total of one metric, keeps the top
// ones and folds the rest into "other" rows, and appends two rank flags to
// every row (_og: folds groups, _os: folds series values). The inner query
// names its keys "_a0" ("_a1"), its metrics "_a{keys + i}", and the sum and
// count behind an average "_hs{i}" and "_hc{i}".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "contract/interface/aggregate_spec.hpp"
#include "model/model_error.hpp"
#include "query/aggregate/aggregate_rows.hpp"

namespace korvell::query {

// How a metric's values of several groups fold into one "other" value.
enum class CombineKind : std::uint8_t { Sum = 0, Min = 1, Max = 2, Average = 3, None = 4 };

struct SeriesWindowSpec {
  std::string inner_sql;
  std::vector<CombineKind> combine;
  std::string row_order;
  std::vector<std::string> tie_breaks;  // per key
  std::function<std::string(const std::string& key_column)> key_output;
  std::string cast_type;
  std::size_t key_count = 1;
  std::size_t rank_metric = 0;
  std::uint64_t group_limit = 0;
  std::uint64_t series_limit = 0;
  bool rank_by_first_appearance = false;
};

std::string series_window_sql(const SeriesWindowSpec& spec);

// Gives every row its kind from the two trailing rank flags (removed from
// the values); invalid "aggregate rank" for a row without them.
model::ModelResult<AggregateResult> classify_ranked_rows(const contract::AggregateSpec& spec,
                                                         std::vector<AggregateRow> rows);

}  // namespace korvell::query
