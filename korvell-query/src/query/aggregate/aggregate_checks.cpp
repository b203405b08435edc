#include "query/aggregate/aggregate_checks.hpp"

#include "formula/formula_checks.hpp"
#include "model/json_path.hpp"
#include "query/aggregate/aggregate_expression.hpp"
#include "query/aggregate/time_buckets.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/waterfall.hpp"

namespace korvell::query {

using contract::MetricOperation;
using model::FieldDef;
using model::FieldTypeKind;
using model::ModelError;
using model::ModelResult;

namespace {

auto invalid(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

std::vector<std::string> segments_of(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    out.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

bool is_count(MetricOperation op) {
  return op == MetricOperation::Count || op == MetricOperation::CountNonEmpty || op == MetricOperation::CountDistinct;
}

}  // namespace

std::uint32_t series_limit_of(const contract::AggregateSeries& series) {
  return series.limit.value_or(kDefaultSeriesLimit);
}

ModelResult<std::size_t> count_unnest_segments(std::string_view json_path) {
  if (auto ok = model::validate_json_path(json_path); !ok) return std::unexpected(ok.error());
  std::size_t n = 0;
  for (const auto& s : segments_of(json_path)) n += s == "-" ? 1 : 0;
  return n;
}

ModelResult<void> check_field_json_path(const std::optional<std::string>& json_path, const FieldDef& field,
                                        bool grouping) {
  const auto kind = field.type.kind();
  if (!json_path) {
    if (kind == FieldTypeKind::Json) return invalid("json path required");
    return {};
  }
  if (kind == FieldTypeKind::Json) {
    auto n = count_unnest_segments(*json_path);
    if (!n) return std::unexpected(n.error());
    if (*n == 0 || (*n == 1 && grouping)) return {};
    return invalid("json path unnest");
  }
  if (kind == FieldTypeKind::Enrichment) {
    for (const auto& part : field_filter_parts(field)) {
      if (part.path == *json_path) return {};
    }
  }
  return invalid("json path field type");
}

ModelResult<void> validate_metric(const contract::Metric& metric, std::span<const FieldDef> fields) {
  if (metric.operation == MetricOperation::Calculated) {
    if (metric.field_id || metric.json_path || !metric.expression) return invalid("aggregate expression");
    std::size_t leaves = 0;
    bool has_aggregate = false;
    if (auto ok = validate_aggregate_expression(*metric.expression, fields, 0, leaves, has_aggregate); !ok) return ok;
    if (!has_aggregate) return invalid("aggregate expression");
    return {};
  }
  if (metric.expression) return invalid("aggregate expression");
  if (!metric.field_id) {
    if (metric.operation == MetricOperation::Count) return {};
    return invalid("metric field");
  }
  const FieldDef* field = model::find_field(fields, *metric.field_id);
  if (field == nullptr) return invalid("field");
  if (auto ok = check_field_json_path(metric.json_path, *field, false); !ok) return ok;
  if (is_count(metric.operation) || metric.json_path) return {};
  const bool ordering = metric.operation == MetricOperation::Min || metric.operation == MetricOperation::Max;
  FieldTypeKind kind = field->type.kind();
  if (kind == FieldTypeKind::Formula) {
    auto result = formula::formula_result_kind(*field, fields);
    if (!result) return std::unexpected(result.error());
    switch (*result) {
      case formula::ExprKind::Number:
        return {};
      case formula::ExprKind::Date:
      case formula::ExprKind::DateTime:
        if (ordering) return {};
        return invalid("metric field type");
      case formula::ExprKind::Blank:
        return invalid("formula blank");
      default:
        return invalid("metric field type");
    }
  }
  if (kind == FieldTypeKind::Number) return {};
  if (kind == FieldTypeKind::Date && ordering) return {};
  return invalid("metric field type");
}

ModelResult<void> validate_aggregate_spec(const contract::AggregateSpec& spec, std::span<const FieldDef> fields) {
  if (spec.limit < 1 || spec.limit > kMaxAggregateRows) return invalid("aggregate limit");
  if (spec.metrics.empty() || spec.metrics.size() > kMaxAggregateMetrics) return invalid("aggregate metrics");
  for (const auto& metric : spec.metrics) {
    if (auto ok = validate_metric(metric, fields); !ok) return ok;
  }
  if (spec.group_by) {
    const auto& g = *spec.group_by;
    const FieldDef* field = model::find_field(fields, g.field_id);
    if (field == nullptr) return invalid("field");
    if (auto ok = check_field_json_path(g.json_path, *field, true); !ok) return ok;
    if (g.time_bucket) {
      if (auto ok = time_bucket_field(*field, fields); !ok) return std::unexpected(ok.error());
      if (g.found_by) return invalid("found by group");
    } else if (g.found_by) {
      const auto waterfalls = detect_waterfalls(fields);
      if (g.json_path || waterfall_of_merged(waterfalls, field->id) == nullptr) return invalid("found by group");
    }
  }
  if (spec.series) {
    const FieldDef* field = model::find_field(fields, spec.series->field_id);
    if (field == nullptr) return invalid("field");
    if (auto ok = check_field_json_path(spec.series->json_path, *field, false); !ok) return ok;
    const std::uint64_t limit = series_limit_of(*spec.series);
    if (limit == 0 || limit * spec.limit > kMaxSeriesCells) return invalid("series limit");
  }
  if (spec.order) {
    const auto& o = *spec.order;
    if (o.by == contract::AggregateOrderBy::Group) {
      if (!spec.group_by || o.metric_index) return invalid("aggregate order");
    } else if (!o.metric_index || *o.metric_index >= spec.metrics.size()) {
      return invalid("aggregate order");
    }
  }
  return {};
}

ModelResult<UnnestPath> split_unnest_path(std::string_view json_path) {
  if (auto ok = model::validate_json_path(json_path); !ok) return std::unexpected(ok.error());
  const auto segments = segments_of(json_path);
  std::size_t at = segments.size();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i] != "-") continue;
    if (at != segments.size()) return invalid("json path unnest");
    at = i;
  }
  if (at == segments.size()) return invalid("json path unnest");
  const auto join = [&](std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += "/" + segments[i];
    return out;
  };
  UnnestPath out;
  if (at > 0) {
    out.prefix = join(0, at);
    if (auto ok = model::validate_json_path(*out.prefix); !ok) return std::unexpected(ok.error());
  }
  if (at + 1 < segments.size()) out.suffix = join(at + 1, segments.size());
  return out;
}

ModelResult<UnnestJoin> json_unnest_join(const FieldDef& field, std::string_view json_path) {
  if (field.type.kind() != FieldTypeKind::Json) return invalid("json path field type");
  auto split = split_unnest_path(json_path);
  if (!split) return std::unexpected(split.error());
  auto f = field_value_sql(field);
  if (!f) return std::unexpected(f.error());
  UnnestJoin out;
  out.join = {"JOIN json_each(" + f->sql + ", ?) AS u", f->params};
  std::string prefix = "$";
  if (split->prefix) {
    auto p = model::pointer_to_json_path(*split->prefix);
    if (!p) return std::unexpected(p.error());
    prefix = std::move(*p);
  }
  out.join.params.push_back(SqlParam::text(prefix));
  if (!split->suffix) {
    out.value = {"u.value", {}};
  } else {
    auto s = model::pointer_to_json_path(*split->suffix);
    if (!s) return std::unexpected(s.error());
    out.value = {"json_extract(u.value, ?)", {SqlParam::text(*s)}};
  }
  return out;
}

}  // namespace korvell::query
