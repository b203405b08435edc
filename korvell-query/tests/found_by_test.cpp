// "found_by" over a real waterfall: the fields are written as the waterfall
// builder writes them, the filter is compiled and run over a small table.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../../korvell-connector-kit/tests/waterfall_fixtures.hpp"
#include "query/aggregate/aggregate_checks.hpp"
#include "query/aggregate/result_shaping.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_compiler.hpp"
#include "record_fixture.hpp"

namespace korvell::query {
namespace {

using connector_kit::OutcomeClass;
using model::FilterCombinator;
using model::FilterCondition;
using model::FilterGroup;
using model::FilterValue;
using Op = model::FilterOperator;

// Step 1 accepts valid only; step 2 also accepts catch_all.
std::vector<model::FieldDef> waterfall_table() {
  return connector_kit::testing::waterfall_fields(
      {{{"s1"}, {"s2", "finder_b", "find_email", {OutcomeClass::Valid, OutcomeClass::CatchAll}}}});
}

std::string cell(std::string_view outcome, std::string_view email) {
  return fmt::format(R"("{{\"_korvell_outcome\":\"{}\",\"_korvell_result\":{{\"email\":\"{}\"}}}}")", outcome, email);
}

FilterGroup group_of(std::vector<FilterCondition> items, FilterCombinator combinator = FilterCombinator::And) {
  FilterGroup g;
  g.combinator = combinator;
  g.items = std::move(items);
  return g;
}

FilterCondition found_by(std::string step, std::optional<std::string> path = {}) {
  return FilterCondition{"merged", Op::FoundBy, FilterValue::Text{std::move(step)}, std::move(path)};
}

class FoundBy : public ::testing::Test {
 protected:
  void SetUp() override {
    connector_kit::testing::install_test_catalog();
    fields_ = waterfall_table();
    struct Row {
      std::string id;
      std::string cells;
    };
    const Row rows[] = {
        {"r1", "\"name\":\"keep\",\"s1\":" + cell("valid", "a@x.co")},
        {"r2", "\"s1\":" + cell("not_found", "") + ",\"s2\":" + cell("valid", "b@x.co")},
        {"r3", "\"s1\":" + cell("not_found", "") + ",\"s2\":" + cell("not_found", "")},
        {"r4", "\"name\":\"keep\",\"s1\":" + cell("valid", "") + ",\"s2\":" + cell("catch_all", "c@x.co")},
        {"r5", "\"s1\":" + cell("catch_all", "d@x.co") + ",\"s2\":" + cell("valid", "e@x.co")},
        {"r6", ""},
        {"r7", "\"s1\":" + cell("valid", "f@x.co") + ",\"s2\":" + cell("valid", "g@x.co")},
    };
    std::int64_t position = 0;
    for (const auto& row : rows) db_.add(row.id, position++, "{" + row.cells + "}");
  }

  std::vector<std::string> select(const FilterGroup& filter) {
    if (auto ok = validate_filter(filter, fields_); !ok) {
      ADD_FAILURE() << ok.error().message();
      return {};
    }
    auto where = compile_filter_where(filter, fields_, {});
    if (!where) {
      ADD_FAILURE() << where.error().message();
      return {};
    }
    return db_.ids(*where);
  }

  std::vector<model::FieldDef> fields_;
  testing::RecordFixture db_;
};

TEST_F(FoundBy, SelectsTheRowsWhoseFirstAnsweringStepIsTheOneNamed) {
  using Ids = std::vector<std::string>;
  EXPECT_EQ(select(group_of({found_by("s1")})), (Ids{"r1", "r7"}));
  EXPECT_EQ(select(group_of({found_by("s2")})), (Ids{"r2", "r4", "r5"}));
  // Beside another condition, and in an or group.
  const FilterCondition keep{"name", Op::Is, FilterValue::Text{"keep"}, std::nullopt};
  EXPECT_EQ(select(group_of({found_by("s2"), keep})), (Ids{"r4"}));
  EXPECT_EQ(select(group_of({found_by("s1"), found_by("s2")}, FilterCombinator::Or)),
            (Ids{"r1", "r2", "r4", "r5", "r7"}));
}

TEST_F(FoundBy, RefusedOffTheMergedColumnOrWithoutAStep) {
  struct Case {
    FilterCondition condition;
    std::string label;
  };
  const Case cases[] = {
      {found_by("s9"), "filter value"},
      {found_by("name"), "filter value"},
      {found_by("s1", "/x"), "filter condition"},
      {FilterCondition{"s1", Op::FoundBy, FilterValue::Text{"s1"}, std::nullopt}, "filter condition"},
      {FilterCondition{"name", Op::FoundBy, FilterValue::Text{"s1"}, std::nullopt}, "filter condition"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate_filter(group_of({c.condition}), fields_).error(), model::ModelError::invalid_value(c.label))
        << c.condition.value.get_if<FilterValue::Text>()->value;
  }
  // A hand-edited merged formula is an ordinary formula column again.
  auto edited = fields_;
  edited.back().type.get_if<model::FieldType::Formula>()->definition.expression += " ";
  EXPECT_EQ(validate_filter(group_of({found_by("s1")}), edited).error(),
            model::ModelError::invalid_value("filter condition"));
}

TEST_F(FoundBy, MergedColumnOffersOnlyFoundByWithTheStepsAsChoices) {
  const model::FieldDef& merged = fields_.back();
  EXPECT_EQ(operators_for_field(merged, fields_), std::vector<Op>{Op::FoundBy});
  const auto choices = found_by_choices("merged", fields_);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].id, "s1");
  EXPECT_EQ(choices[1].id, "s2");
  EXPECT_EQ(choices[1].name, "s2");
  EXPECT_TRUE(found_by_choices("s1", fields_).empty());
}

TEST_F(FoundBy, AggregateGroupsByTheStepThatFound) {
  contract::AggregateSpec spec;
  spec.source.table_id = "t";
  spec.metrics = {contract::Metric{contract::MetricOperation::Count, std::nullopt, std::nullopt, "m", std::nullopt}};
  spec.limit = 10;
  spec.group_by = contract::GroupBy{"merged", std::nullopt, std::nullopt, true};
  EXPECT_TRUE(validate_aggregate_spec(spec, fields_));
  for (const auto& bad : {contract::GroupBy{"s1", std::nullopt, std::nullopt, true},
                          contract::GroupBy{"name", std::nullopt, std::nullopt, true}}) {
    auto off = spec;
    off.group_by = bad;
    EXPECT_EQ(validate_aggregate_spec(off, fields_).error(), model::ModelError::invalid_value("found by group"));
  }

  // Groups come in step order, the blank group last.
  AggregateResult rows;
  for (const char* key : {"", "s2", "s1"}) {
    AggregateRow row;
    row.values = {1.0};
    if (*key) row.group_key = key;
    rows.rows.push_back(row);
  }
  const auto shaped = shape_aggregate_rows(rows, spec, fields_);
  ASSERT_EQ(shaped.rows.size(), 3u);
  EXPECT_EQ(shaped.rows[0].group_key, "s1");
  EXPECT_EQ(shaped.rows[1].group_key, "s2");
  EXPECT_EQ(shaped.rows[2].group_key, std::nullopt);
}

}  // namespace
}  // namespace korvell::query
