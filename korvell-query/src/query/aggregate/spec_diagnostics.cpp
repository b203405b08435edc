#include "query/aggregate/spec_diagnostics.hpp"

#include "formula/formula_checks.hpp"
#include "query/aggregate/aggregate_checks.hpp"
#include "query/aggregate/time_buckets.hpp"

namespace korvell::query {

using contract::MetricOperation;
using model::FieldDef;

namespace {

constexpr MetricOperation kOperations[] = {
    MetricOperation::Count,   MetricOperation::CountNonEmpty, MetricOperation::CountDistinct, MetricOperation::Sum,
    MetricOperation::Average, MetricOperation::Min,           MetricOperation::Max,           MetricOperation::Median};

std::vector<std::string> all_field_ids(std::span<const FieldDef> fields) {
  std::vector<std::string> out;
  for (const auto& f : fields) out.push_back(f.id);
  return out;
}

AggregateIssue missing_field(std::string param, const std::string& id, std::vector<std::string> suggestions) {
  return {std::move(param), "no field " + id + " in this table", std::move(suggestions)};
}

// The issue of a grouping or series field, when it has one.
std::optional<AggregateIssue> key_issue(std::string_view prefix, const std::string& field_id,
                                        const std::optional<std::string>& json_path, bool grouping,
                                        std::span<const FieldDef> fields) {
  const FieldDef* f = model::find_field(fields, field_id);
  if (f == nullptr) return missing_field(std::string(prefix) + ".fieldId", field_id, all_field_ids(fields));
  if (auto ok = check_field_json_path(json_path, *f, grouping); !ok) {
    return AggregateIssue{std::string(prefix) + ".jsonPath", issue_reason_text(ok.error()), {}};
  }
  return std::nullopt;
}

}  // namespace

std::string issue_reason_text(const model::ModelError& error) {
  if (error.is<model::ModelError::InvalidValue>()) return std::string(error.subject()) + " is not valid here";
  return error.message();
}

std::string describe_field_kind(const FieldDef& field, std::span<const FieldDef> fields) {
  using K = model::FieldTypeKind;
  switch (field.type.kind()) {
    case K::Formula: {
      auto kind = formula::formula_result_kind(field, fields);
      if (!kind) return "a formula whose output type is unknown";
      switch (*kind) {
        case formula::ExprKind::Number:
          return "a formula with number output";
        case formula::ExprKind::Boolean:
          return "a formula with boolean output";
        case formula::ExprKind::Text:
          return "a formula with text output";
        case formula::ExprKind::Date:
        case formula::ExprKind::DateTime:
          return "a formula with date output";
        case formula::ExprKind::Blank:
          return "a formula whose output type is unknown";
      }
      return "a formula whose output type is unknown";
    }
    case K::Text:
      return "a text field";
    case K::Number:
      return "a number field";
    case K::Boolean:
      return "a boolean field";
    case K::Date:
      return field.type.get_if<model::FieldType::Date>()->options.include_time ? "a datetime field" : "a date field";
    case K::Json:
      return "a json field";
    case K::Enrichment:
      return "a enrichment field";
    case K::Url:
      return "a url field";
    case K::Email:
      return "a email field";
    case K::Phone:
      return "a phone field";
    case K::SingleSelect:
      return "a single_select field";
    case K::MultiSelect:
      return "a multi_select field";
  }
  return "a field";
}

std::vector<std::string> valid_operations_for_field(const contract::Metric& metric, std::span<const FieldDef> fields) {
  std::vector<std::string> out;
  for (auto op : kOperations) {
    contract::Metric probe = metric;
    probe.operation = op;
    if (validate_metric(probe, fields)) out.emplace_back(contract::metric_operation_name(op));
  }
  return out;
}

std::optional<AggregateIssue> explain_aggregate_spec(const contract::AggregateSpec& spec,
                                                     std::span<const FieldDef> fields) {
  auto verdict = validate_aggregate_spec(spec, fields);
  if (verdict) return std::nullopt;
  if (spec.limit < 1 || spec.limit > kMaxAggregateRows) return AggregateIssue{"limit", "limit must be 1 to 1000", {}};
  if (spec.metrics.empty() || spec.metrics.size() > kMaxAggregateMetrics)
    return AggregateIssue{"metrics", "1 to 8 metrics", {}};
  for (std::size_t i = 0; i < spec.metrics.size(); ++i) {
    const auto& m = spec.metrics[i];
    auto ok = validate_metric(m, fields);
    if (ok) continue;
    const std::string at = "metrics[" + std::to_string(i) + "].";
    const std::string op(contract::metric_operation_name(m.operation));
    if (m.operation == MetricOperation::Calculated || m.expression) {
      return AggregateIssue{at + "expression", "calculated metric: " + issue_reason_text(ok.error()), {}};
    }
    if (!m.field_id) return AggregateIssue{at + "fieldId", op + " needs a fieldId", all_field_ids(fields)};
    const FieldDef* f = model::find_field(fields, *m.field_id);
    if (f == nullptr) return missing_field(at + "fieldId", *m.field_id, all_field_ids(fields));
    auto valid = valid_operations_for_field(m, fields);
    if (valid.empty()) return AggregateIssue{at + "jsonPath", issue_reason_text(ok.error()), {}};
    const bool numeric = m.operation == MetricOperation::Sum || m.operation == MetricOperation::Average ||
                         m.operation == MetricOperation::Median;
    return AggregateIssue{at + "operation",
                          op + " needs " + (numeric ? "a number" : "a number or a date") + "; " + f->label + " (" +
                              *m.field_id + ") is " + describe_field_kind(*f, fields),
                          std::move(valid)};
  }
  if (!fields.empty()) {
    if (spec.group_by) {
      if (auto issue = key_issue("groupBy", spec.group_by->field_id, spec.group_by->json_path, true, fields))
        return issue;
    }
    if (spec.series) {
      if (auto issue = key_issue("series", spec.series->field_id, spec.series->json_path, false, fields)) return issue;
    }
    if (spec.group_by && spec.group_by->time_bucket) {
      const FieldDef* f = model::find_field(fields, spec.group_by->field_id);
      if (f != nullptr && !is_time_bucket_field(fields, *f)) {
        std::vector<std::string> dates;
        for (const auto& candidate : fields) {
          if (is_time_bucket_field(fields, candidate)) dates.push_back(candidate.id);
        }
        return AggregateIssue{"groupBy.timeBucket",
                              "a time bucket needs a date field or a date formula; " + f->label + " is " +
                                  describe_field_kind(*f, fields),
                              std::move(dates)};
      }
    }
  } else if (spec.group_by || spec.series) {
    const bool group = spec.group_by.has_value();
    return missing_field(group ? "groupBy.fieldId" : "series.fieldId",
                         group ? spec.group_by->field_id : spec.series->field_id, {});
  }
  const auto subject = verdict.error().subject();
  const std::string param = subject == "aggregate order" ? "order"
                            : subject == "series limit"  ? "series.limit"
                                                         : "spec";
  return AggregateIssue{param, issue_reason_text(verdict.error()), {}};
}

}  // namespace korvell::query
