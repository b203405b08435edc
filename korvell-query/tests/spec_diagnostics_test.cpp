#include "query/aggregate/spec_diagnostics.hpp"

#include <gtest/gtest.h>

#include "record_fixture.hpp"

namespace korvell::query {
namespace {

using contract::AggregateSpec;
using contract::Metric;
using contract::MetricOperation;
using model::FieldType;

std::vector<model::FieldDef> fields() {
  FieldType::Date with_time;
  with_time.options.include_time = true;
  return {model::FieldDef{"company_name", "company", "Company", FieldType(FieldType::Text{})},
          model::FieldDef{"flag", "flag", "Flag", FieldType(FieldType::Boolean{})},
          model::FieldDef{"seen", "seen", "Seen", FieldType(with_time)},
          model::FieldDef{"doc", "doc", "Doc", FieldType(FieldType::Json{})}};
}

AggregateSpec spec(std::vector<Metric> metrics, std::uint64_t limit = 10) {
  AggregateSpec s;
  s.source.table_id = "t";
  s.metrics = std::move(metrics);
  s.limit = limit;
  return s;
}

Metric metric(MetricOperation op, std::optional<std::string> field_id = {}) {
  return Metric{op, std::move(field_id), std::nullopt, "m", std::nullopt};
}

TEST(SpecDiagnostics, NamesTheMemberToChange) {
  const auto f = fields();
  struct Case {
    AggregateSpec spec;
    AggregateIssue issue;
  };
  AggregateSpec bucket = spec({metric(MetricOperation::Count)});
  bucket.group_by = contract::GroupBy{"company_name", std::nullopt, contract::TimeBucket::Day, false};
  AggregateSpec both = spec({metric(MetricOperation::Count)});
  both.group_by = contract::GroupBy{"seen", std::nullopt, contract::TimeBucket::Day, true};
  AggregateSpec series = spec({metric(MetricOperation::Count)}, 1000);
  series.series = contract::AggregateSeries{"company_name", std::nullopt, 11};
  contract::AggregateExpression bad_count{contract::AggregateLeaf{MetricOperation::Count, "flag", std::nullopt}};
  const std::vector<Case> cases = {
      {spec(std::vector<Metric>(10, metric(MetricOperation::Count)), 0), {"limit", "limit must be 1 to 1000", {}}},
      {spec({metric(MetricOperation::Sum, "company_name")}),
       {"metrics[0].operation",
        "sum needs a number; Company (company_name) is a text field",
        {"count", "count_non_empty", "count_distinct"}}},
      {spec({metric(MetricOperation::Max, "flag")}),
       {"metrics[0].operation",
        "max needs a number or a date; Flag (flag) is a boolean field",
        {"count", "count_non_empty", "count_distinct"}}},
      {spec({metric(MetricOperation::Sum, "doc")}),
       {"metrics[0].jsonPath", "json path required is not valid here", {}}},
      {spec({metric(MetricOperation::Sum, "nope")}),
       {"metrics[0].fieldId", "no field nope in this table", {"company_name", "flag", "seen", "doc"}}},
      {bucket,
       {"groupBy.timeBucket", "a time bucket needs a date field or a date formula; Company is a text field", {"seen"}}},
      {both, {"spec", "found by group is not valid here", {}}},
      {series, {"series.limit", "series limit is not valid here", {}}},
      {spec({Metric{MetricOperation::Calculated, std::nullopt, std::nullopt, "c", bad_count}}),
       {"metrics[0].expression", "calculated metric: aggregate expression is not valid here", {}}},
  };
  for (const auto& c : cases) {
    auto issue = explain_aggregate_spec(c.spec, f);
    ASSERT_TRUE(issue) << c.issue.param;
    EXPECT_EQ(*issue, c.issue);
  }
  EXPECT_FALSE(explain_aggregate_spec(spec({metric(MetricOperation::Max, "seen")}), f));
  EXPECT_EQ(describe_field_kind(f[2], f), "a datetime field");
}

}  // namespace
}  // namespace korvell::query
