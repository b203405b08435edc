#include <gtest/gtest.h>

#include "query/aggregate/aggregate_checks.hpp"
#include "query/aggregate/aggregate_expression.hpp"
#include "query/aggregate/formula_chain.hpp"
#include "query/aggregate/page_filter.hpp"
#include "query/aggregate/result_shaping.hpp"
#include "query/aggregate/series_window.hpp"
#include "query/aggregate/time_buckets.hpp"
#include "record_fixture.hpp"

namespace korvell::query {
namespace {

using contract::AggregateSpec;
using contract::Metric;
using contract::MetricOperation;
using model::FieldType;
using testing::field;
using testing::formula_type;

std::vector<model::FieldDef> fields() {
  model::SelectConfig config;
  config.choices = {
      {model::ChoiceColor::Blue, "a", "A"}, {model::ChoiceColor::Red, "b", "B"}, {model::ChoiceColor::Red, "c", "C"}};
  return {field("n", FieldType(FieldType::Number{})),
          field("d", FieldType(FieldType::Date{})),
          field("j", FieldType(FieldType::Json{})),
          field("t", FieldType(FieldType::Text{})),
          field("s", FieldType(FieldType::SingleSelect{config})),
          field("f_num", formula_type("{n} * 2")),
          field("f_text", formula_type("CONCAT({t}, \"x\")")),
          field("f_self", formula_type("{f_self} + 1"))};
}

Metric metric(MetricOperation op, std::optional<std::string> field_id = {}, std::optional<std::string> path = {}) {
  return Metric{op, std::move(field_id), std::move(path), "m", std::nullopt};
}

AggregateSpec spec_with(std::vector<Metric> metrics, std::uint64_t limit = 10) {
  AggregateSpec spec;
  spec.source.table_id = "t";
  spec.metrics = std::move(metrics);
  spec.limit = limit;
  return spec;
}

TEST(AggregateChecks, SpecsAreRefusedWithTheFirstFault) {
  const auto f = fields();
  struct Case {
    std::string name;
    AggregateSpec spec;
    std::optional<std::string> label;
  };
  const auto count = metric(MetricOperation::Count);
  std::vector<Case> cases = {
      {"limit 0", spec_with({count}, 0), "aggregate limit"},
      {"limit 1001 before metrics", spec_with({}, 1001), "aggregate limit"},
      {"limit 1000", spec_with({count}, 1000), std::nullopt},
      {"no metrics", spec_with({}), "aggregate metrics"},
      {"nine metrics", spec_with(std::vector<Metric>(9, count)), "aggregate metrics"},
      {"count without field", spec_with({count}), std::nullopt},
      {"count_non_empty without field", spec_with({metric(MetricOperation::CountNonEmpty)}), "metric field"},
      {"sum of a date", spec_with({metric(MetricOperation::Sum, "d")}), "metric field type"},
      {"max of a date", spec_with({metric(MetricOperation::Max, "d")}), std::nullopt},
      {"sum below a json path", spec_with({metric(MetricOperation::Sum, "j", "/price")}), std::nullopt},
      {"sum of json without path", spec_with({metric(MetricOperation::Sum, "j")}), "json path required"},
      {"metric path that unnests", spec_with({metric(MetricOperation::Sum, "j", "/tags/-")}), "json path unnest"},
      {"sum of a number formula", spec_with({metric(MetricOperation::Sum, "f_num")}), std::nullopt},
      {"sum of a text formula", spec_with({metric(MetricOperation::Sum, "f_text")}), "metric field type"},
      {"path on a text field", spec_with({metric(MetricOperation::Sum, "t", "/a")}), "json path field type"},
      {"unknown field", spec_with({metric(MetricOperation::Sum, "zz")}), "field"},
  };
  AggregateSpec grouped = spec_with({count});
  grouped.group_by = contract::GroupBy{"j", "/tags/-", std::nullopt, false};
  cases.push_back({"group path may unnest once", grouped, std::nullopt});
  grouped.group_by->json_path = "/a/-/b/-";
  cases.push_back({"group path may not unnest twice", grouped, "json path unnest"});
  grouped.group_by = contract::GroupBy{"d", std::nullopt, contract::TimeBucket::Week, true};
  cases.push_back({"found by with a time bucket", grouped, "found by group"});
  grouped.group_by = contract::GroupBy{"t", std::nullopt, contract::TimeBucket::Week, false};
  cases.push_back({"time bucket on text", grouped, "time bucket field"});
  AggregateSpec series = spec_with({count}, 1000);
  series.series = contract::AggregateSeries{"t", std::nullopt, std::nullopt};
  cases.push_back({"default series limit 6 x 1000", series, std::nullopt});
  series.series->limit = 11;
  cases.push_back({"11 x 1000 series cells", series, "series limit"});
  series.series->limit = 10;
  cases.push_back({"10 x 1000 series cells", series, std::nullopt});
  series.series->limit = 0;
  cases.push_back({"series limit 0", series, "series limit"});
  AggregateSpec ordered = spec_with({count});
  ordered.order = contract::AggregateOrder{contract::AggregateOrderBy::Metric, model::SortDirection::Asc, 1};
  cases.push_back({"metric index past the metrics", ordered, "aggregate order"});
  ordered.order = contract::AggregateOrder{contract::AggregateOrderBy::Group, model::SortDirection::Asc, std::nullopt};
  cases.push_back({"group order without grouping", ordered, "aggregate order"});
  for (const auto& c : cases) {
    auto ok = validate_aggregate_spec(c.spec, f);
    if (!c.label) {
      EXPECT_TRUE(ok) << c.name << ": " << ok.error().message();
    } else {
      ASSERT_FALSE(ok) << c.name;
      EXPECT_EQ(ok.error(), model::ModelError::invalid_value(*c.label)) << c.name;
    }
  }
}

TEST(AggregateChecks, UnnestPathsSplitAroundTheDash) {
  auto items = split_unnest_path("/items/-/name");
  ASSERT_TRUE(items);
  EXPECT_EQ(items->prefix, "/items");
  EXPECT_EQ(items->suffix, "/name");
  auto bare = split_unnest_path("/-");
  EXPECT_FALSE(bare->prefix || bare->suffix);
  EXPECT_EQ(split_unnest_path("/a").error(), model::ModelError::invalid_value("json path unnest"));
  auto join = json_unnest_join(field("j", FieldType(FieldType::Json{})), "/-");
  ASSERT_TRUE(join);
  EXPECT_EQ(join->join.params.back(), SqlParam::text("$"));
  EXPECT_EQ(join->value.sql, "u.value");
}

TEST(AggregateExpressions, TextParsesRendersAndChecks) {
  const auto f = fields();
  struct Case {
    std::string text;
    std::optional<std::string> rendered;  // none: refused
  };
  const std::vector<Case> cases = {
      {"SUM({n}) / COUNT()", "(SUM({n}) / COUNT())"},
      {"1 - 2 - 3 + count()", "(((1 - 2) - 3) + COUNT())"},
      {"1 + 2 * 3 + COUNT()", "((1 + (2 * 3)) + COUNT())"},
      {"-2 * COUNT()", "(-2 * COUNT())"},
      {"-SUM({n})", "(0 - SUM({n}))"},
      {"-(2) * count()", "(-2 * COUNT())"},
      {"avg(n) + AVERAGE({n})", "(AVERAGE({n}) + AVERAGE({n}))"},
      {"count_distinct(t)", "COUNT_DISTINCT({t})"},
      {"SUM({j}, \"/price\")", "SUM({j}, \"/price\")"},
      {"1 / 0 + COUNT()", "((1 / 0) + COUNT())"},
      {"COUNT({n})", std::nullopt},
      {"SUM({n}) SUM({n})", std::nullopt},
      {"1 + 2", std::nullopt},
      {"1e999 + COUNT()", std::nullopt},
      {"SUM({zz})", std::nullopt},
      {"((((((((COUNT()))))))))", "COUNT()"},
      {"(((((((((COUNT())))))))))", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = read_aggregate_expression(c.text, f);
    if (!c.rendered) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(render_aggregate_expression(*parsed), *c.rendered) << c.text;
    auto again = read_aggregate_expression(*c.rendered, f);
    ASSERT_TRUE(again) << *c.rendered;
    EXPECT_EQ(*again, *parsed) << c.text;
  }
  auto ids = read_aggregate_expression("SUM({n}) + MAX({d}) - COUNT()", f);
  EXPECT_EQ(expression_field_ids(*ids), (std::vector<std::string>{"n", "d"}));
  EXPECT_TRUE(read_aggregate_expression("COUNT()+COUNT()+COUNT()+COUNT()+COUNT()+COUNT()+COUNT()+1", f));
  EXPECT_FALSE(read_aggregate_expression("COUNT()+COUNT()+COUNT()+COUNT()+COUNT()+COUNT()+COUNT()+1+1", f));
}

TEST(TimeBuckets, LabelsReadTheFirstDay) {
  struct Case {
    std::string key;
    contract::TimeBucket bucket;
    std::string label;
  };
  using B = contract::TimeBucket;
  const std::vector<Case> cases = {
      {"2024-01-05 00:00:00", B::Day, "Jan 5"},
      {"2024-01-05", B::Week, "Week of Jan 5"},
      {"2024-01-05", B::Month, "Jan 2024"},
      {"2024-08-01", B::Quarter, "Q3 2024"},
      {"2024-01-05", B::Year, "2024"},
      {"2024-02-30", B::Day, "2024-02-30"},
      {"2024-02-29", B::Day, "Feb 29"},
      {"1900-02-29", B::Day, "1900-02-29"},
      {"", B::Day, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(time_bucket_label(c.key, c.bucket), c.label) << c.key;
  const auto f = fields();
  EXPECT_TRUE(is_time_bucket_field(f, f[1]));
  EXPECT_FALSE(is_time_bucket_field(f, f[5]));
}

TEST(FormulaChain, CyclesAndDepthAreRefusedAndSharedWorkIsDoneOnce) {
  std::vector<model::FieldDef> chain = {field("c1", formula_type("1 + 1"))};
  for (int i = 2; i <= 14; ++i) {
    chain.push_back(field("c" + std::to_string(i), formula_type("{c" + std::to_string(i - 1) + "} + 1")));
  }
  std::set<std::string> done;
  std::set<std::string> visiting;
  EXPECT_TRUE(check_formula_chain("c13", chain, done, visiting, 0));
  EXPECT_EQ(done.size(), 13u);
  std::set<std::string> fresh_done;
  std::set<std::string> fresh_visiting;
  EXPECT_EQ(check_formula_chain("c14", chain, fresh_done, fresh_visiting, 0).error(),
            model::ModelError::invalid_value("formula depth"));
  const auto f = fields();
  std::set<std::string> d2;
  std::set<std::string> v2;
  EXPECT_EQ(check_formula_chain("f_self", f, d2, v2, 0).error(), model::ModelError::invalid_value("formula cycle"));
}

TEST(PageFilter, EmptySidesLeaveTheOther) {
  model::FilterGroup cond;
  cond.items.push_back({"t", model::FilterOperator::IsEmpty, {}, std::nullopt});
  model::FilterGroup hollow;
  hollow.groups.push_back(model::FilterGroup{});
  EXPECT_EQ(combine_filter_groups(hollow, std::nullopt), std::nullopt);
  EXPECT_EQ(combine_filter_groups(std::nullopt, cond), cond);
  EXPECT_EQ(combine_filter_groups(cond, cond)->items.size(), 2u);
  AggregateSpec spec = spec_with({metric(MetricOperation::Count)});
  EXPECT_EQ(block_query_with_page_filter(spec, model::FilterGroup{}), spec);
  EXPECT_EQ(block_query_with_page_filter(spec, cond).filter->root, cond);
}

// The window SQL run over a small grouped table: the top groups are kept and
// the rest fold into one "other" row with summed counts.
TEST(SeriesWindow, KeepsTheTopGroupsAndFoldsTheRest) {
  testing::RecordFixture db;
  db.exec("CREATE TABLE g (k TEXT, v REAL)");
  db.exec("INSERT INTO g VALUES ('a', 5), ('b', 1), ('c', 3), ('d', 2)");
  SeriesWindowSpec w;
  w.inner_sql = "SELECT k AS _a0, v AS _a1 FROM g";
  w.combine = {CombineKind::Sum};
  w.row_order = "_a0 ASC NULLS LAST";
  w.tie_breaks = {"_a0 ASC NULLS LAST"};
  w.key_output = [](const std::string& k) { return k; };
  w.cast_type = "REAL";
  w.key_count = 1;
  w.group_limit = 2;
  w.series_limit = 1;
  const std::string sql = series_window_sql(w);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db.handle());
  std::vector<AggregateRow> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    AggregateRow r;
    if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
      r.group_key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    for (int i = 1; i < 4; ++i) r.values.push_back(sqlite3_column_double(stmt, i));
    rows.push_back(r);
  }
  sqlite3_finalize(stmt);
  AggregateSpec spec = spec_with({metric(MetricOperation::Count)}, 2);
  spec.group_by = contract::GroupBy{"t", std::nullopt, std::nullopt, false};
  auto result = classify_ranked_rows(spec, rows);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->rows.size(), 3u);
  EXPECT_EQ(result->rows[0].group_key, "a");
  EXPECT_EQ(result->rows[1].group_key, "c");
  EXPECT_EQ(result->rows[2].group_key, std::nullopt);
  EXPECT_EQ(result->rows[2].kind, AggregateRowKind::OtherGroups);
  EXPECT_EQ(result->rows[2].values, (std::vector<std::optional<double>>{3.0}));
  EXPECT_TRUE(result->groups_folded);

  spec.group_by->time_bucket = contract::TimeBucket::Day;
  auto bucketed = classify_ranked_rows(spec, rows);
  EXPECT_EQ(bucketed->rows.size(), 2u);
  EXPECT_TRUE(bucketed->groups_folded);
  rows[0].values.back().reset();
  EXPECT_EQ(classify_ranked_rows(spec, rows).error(), model::ModelError::invalid_value("aggregate rank"));
}

AggregateRow row(std::optional<std::string> group, AggregateRowKind kind = AggregateRowKind::Plain) {
  return AggregateRow{{1.0}, std::move(group), std::nullopt, std::nullopt, kind};
}

TEST(ResultShaping, ChoiceOrderLabelsAndStablePalettes) {
  const auto f = fields();
  AggregateSpec spec = spec_with({metric(MetricOperation::Count)});
  spec.group_by = contract::GroupBy{"s", std::nullopt, std::nullopt, false};
  AggregateResult raw{{row("c"), row("a"), row(std::nullopt, AggregateRowKind::OtherGroups), row("zz")}, true, false};
  const auto groups = [](const AggregateResult& r) {
    std::vector<std::string> out;
    for (const auto& x : r.rows) out.push_back(x.group_key.value_or("<other>"));
    return out;
  };
  EXPECT_EQ(groups(shape_aggregate_rows(raw, spec, f)), (std::vector<std::string>{"A", "C", "zz", "<other>"}));
  spec.order = contract::AggregateOrder{contract::AggregateOrderBy::Group, model::SortDirection::Desc, std::nullopt};
  EXPECT_EQ(groups(shape_aggregate_rows(raw, spec, f)), (std::vector<std::string>{"zz", "C", "A", "<other>"}));
  spec.order = contract::AggregateOrder{contract::AggregateOrderBy::Metric, model::SortDirection::Desc, 0};
  EXPECT_EQ(groups(shape_aggregate_rows(raw, spec, f)), (std::vector<std::string>{"C", "A", "<other>", "zz"}));

  // Palette slots depend on the value set and the field only, and ignore case and outer spaces.
  AggregateSpec by_text = spec_with({metric(MetricOperation::Count)});
  by_text.group_by = contract::GroupBy{"t", std::nullopt, std::nullopt, false};
  auto one =
      shape_aggregate_rows({{row("Acme"), row("Beta"), row(std::nullopt, AggregateRowKind::OtherGroups)}}, by_text, f);
  auto two = shape_aggregate_rows({{row("beta"), row(" acme ")}}, by_text, f);
  EXPECT_EQ(one.rows[0].palette_slot, two.rows[1].palette_slot);
  EXPECT_EQ(one.rows[1].palette_slot, two.rows[0].palette_slot);
  EXPECT_NE(one.rows[0].palette_slot, one.rows[1].palette_slot);
  EXPECT_EQ(one.rows[2].palette_slot, std::nullopt);
  std::vector<AggregateRow> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back(row("v" + std::to_string(i)));
  auto shaped = shape_aggregate_rows({eleven}, by_text, f);
  std::set<std::uint8_t> slots;
  for (const auto& r : shaped.rows) slots.insert(*r.palette_slot);
  EXPECT_EQ(slots.size(), 10u);
  EXPECT_EQ(count_distinct_keys(one.rows, KeyColumn::Group), 2u);
  EXPECT_EQ(palette_hash("", ""), 0xaf63d24c8601db8eULL);  // FNV-1a of the single byte 0x1F
}

}  // namespace
}  // namespace korvell::query
