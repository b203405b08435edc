#include "query/aggregate/series_window.hpp"

#include <cmath>

namespace korvell::query {

namespace {

std::string joined(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : std::string(sep)) + items[i];
  return out;
}

std::string a(std::size_t n) { return "_a" + std::to_string(n); }

}  // namespace

std::string series_window_sql(const SeriesWindowSpec& spec) {
  const std::size_t keys = spec.key_count;
  const std::size_t metrics = spec.combine.size();
  const std::size_t n_outputs = keys + metrics;
  const std::string rank = a(keys + spec.rank_metric);
  const std::string series_total = keys == 2 ? ", sum(" + rank + ") OVER (PARTITION BY _a1) AS _st" : "";
  const std::string t0 = spec.tie_breaks.empty() ? "_a0" : spec.tie_breaks[0];
  const std::string group_rank = spec.rank_by_first_appearance
                                     ? "dense_rank() OVER (ORDER BY _first)"
                                     : "dense_rank() OVER (ORDER BY _gt DESC NULLS LAST, " + t0 + ")";
  const std::string series_rank = keys == 2 && spec.tie_breaks.size() >= 2
                                      ? "dense_rank() OVER (ORDER BY _st DESC NULLS LAST, " + spec.tie_breaks[1] + ")"
                                      : "1";
  std::vector<std::string> key_columns;
  std::vector<std::string> outputs;
  std::vector<std::string> kept;
  std::vector<std::string> other;
  std::string other_keys;
  for (std::size_t j = 0; j < keys; ++j) {
    const std::string k = "_k" + std::to_string(j);
    key_columns.push_back("CASE WHEN " + std::string(j == 0 ? "_og" : "_os") + " = 1 THEN NULL ELSE " + a(j) +
                          " END AS " + k);
    kept.push_back(spec.key_output(k) + " AS _o" + std::to_string(j));
    other.push_back(spec.key_output(k));
    other_keys += ", " + k;
  }
  for (std::size_t o = 0; o < n_outputs; ++o) outputs.push_back("_o" + std::to_string(o));
  for (std::size_t i = 0; i < metrics; ++i) {
    const std::size_t n = keys + i;
    kept.push_back(a(n) + " AS _o" + std::to_string(n));
    switch (spec.combine[i]) {
      case CombineKind::Sum:
        other.push_back("sum(" + a(n) + ")");
        break;
      case CombineKind::Min:
        other.push_back("min(" + a(n) + ")");
        break;
      case CombineKind::Max:
        other.push_back("max(" + a(n) + ")");
        break;
      case CombineKind::Average:
        other.push_back("sum(_hs" + std::to_string(i) + ") * 1.0 / NULLIF(sum(_hc" + std::to_string(i) + "), 0)");
        break;
      case CombineKind::None:
        other.push_back("NULL");
        break;
    }
  }
  return "WITH _g AS (" + spec.inner_sql + "), _w AS (SELECT _g.*, row_number() OVER (ORDER BY " + spec.row_order +
         ") AS _rn, sum(" + rank + ") OVER (PARTITION BY _a0) AS _gt" + series_total +
         " FROM _g), _x AS (SELECT _w.*, min(_rn) OVER (PARTITION BY _a0) AS _first FROM _w), _y AS (SELECT _x.*, " +
         group_rank + " AS _gr, " + series_rank + " AS _sr FROM _x), _z AS (SELECT _y.*, CASE WHEN _gr > " +
         std::to_string(spec.group_limit) + " THEN 1 ELSE 0 END AS _og, CASE WHEN _sr > " +
         std::to_string(spec.series_limit) + " THEN 1 ELSE 0 END AS _os FROM _y), _k AS MATERIALIZED (SELECT _z.*, " +
         joined(key_columns, ", ") + " FROM _z) SELECT " + joined(outputs, ", ") + ", CAST(_og AS " + spec.cast_type +
         "), CAST(_os AS " + spec.cast_type + ") FROM (SELECT " + joined(kept, ", ") +
         ", _og, _os, _first AS _at, _rn AS _ord FROM _k WHERE _og = 0 AND _os = 0 UNION ALL SELECT " +
         joined(other, ", ") + ", _og, _os, min(_first), min(_rn) FROM _k WHERE _og = 1 OR _os = 1 GROUP BY _og, _os" +
         other_keys + ") AS _u ORDER BY _og, _at, _os, _ord";
}

model::ModelResult<AggregateResult> classify_ranked_rows(const contract::AggregateSpec& spec,
                                                         std::vector<AggregateRow> rows) {
  AggregateResult result;
  if (!spec.group_by && !spec.series) {
    result.groups_folded = rows.size() > spec.limit;
    if (result.groups_folded) rows.resize(spec.limit);
    result.rows = std::move(rows);
    return result;
  }
  const auto set = [](double flag) { return flag != 0 || std::isnan(flag); };
  for (auto& row : rows) {
    const std::size_t n = row.values.size();
    if (n < 2 || !row.values[n - 2] || !row.values[n - 1]) {
      return std::unexpected(model::ModelError::invalid_value("aggregate rank"));
    }
    const bool og = set(*row.values[n - 2]);
    const bool os = set(*row.values[n - 1]);
    row.values.resize(n - 2);
    if (spec.group_by) {
      result.groups_folded = result.groups_folded || og;
      result.series_folded = result.series_folded || os;
      if (og) {
        if (spec.group_by->time_bucket) continue;
        row.kind = os ? AggregateRowKind::OtherBoth : AggregateRowKind::OtherGroups;
      } else {
        row.kind = os ? AggregateRowKind::OtherSeries : AggregateRowKind::Plain;
      }
    } else {
      row.kind = og ? AggregateRowKind::OtherSeries : AggregateRowKind::Plain;
      result.series_folded = result.series_folded || og;
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace korvell::query
