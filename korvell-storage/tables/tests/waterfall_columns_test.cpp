// A waterfall written as the builder writes it, stored in a table: its
// columns are guarded against formula edits and its merged column groups an
// aggregate by the step that found each row's value.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../../korvell-connector-kit/tests/waterfall_fixtures.hpp"
#include "storage/tables/fields/formula_columns.hpp"
#include "storage/tables/reads/interface_aggregate.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using connector_kit::OutcomeClass;

class WaterfallColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    connector_kit::testing::install_test_catalog();
    auto fields = connector_kit::testing::waterfall_fields(
        {{{"s1"},
          {"s2", "finder_b"},
          {"s3", "finder_a", "find_email", {OutcomeClass::Valid, OutcomeClass::CatchAll}}}});
    fields.erase(fields.begin());  // the table brings its own name column
    table_ = testing::make_table(store_, "Leads", std::move(fields));
  }

  void add(const std::string& id, std::int64_t position, const std::string& json) {
    testing::insert_raw_record(store_, table_.id, id, position, json);
  }

  WorkspaceStore store_ = testing::memory_store();
  NewTablePlan table_;
};

std::string cell(std::string_view step, std::string_view outcome, std::string_view email) {
  return fmt::format(R"("{}":"{{\"_korvell_outcome\":\"{}\",\"_korvell_result\":{{\"email\":\"{}\"}}}}")", step,
                     outcome, email);
}

TEST_F(WaterfallColumns, AggregateGroupsRowsByTheStepThatFound) {
  add("r1", 0, "{" + cell("s1", "valid", "a@x.co") + "}");
  add("r2", 1, "{" + cell("s1", "not_found", "") + "," + cell("s2", "valid", "b@x.co") + "}");
  add("r3", 2,
      "{" + cell("s1", "valid", "") + "," + cell("s2", "catch_all", "c@x.co") + "," +
          cell("s3", "catch_all", "d@x.co") + "}");
  add("r4", 3, "{" + cell("s1", "not_found", "") + "," + cell("s2", "not_found", "") + "}");
  add("r5", 4, "{}");
  add("r6", 5, "{" + cell("s1", "valid", "e@x.co") + "," + cell("s2", "valid", "f@x.co") + "}");

  contract::AggregateSpec spec;
  spec.source.table_id = table_.id;
  spec.metrics = {contract::Metric{contract::MetricOperation::Count, std::nullopt, std::nullopt, "m", std::nullopt}};
  spec.limit = 10;
  spec.group_by = contract::GroupBy{"merged", std::nullopt, std::nullopt, true};
  auto result = run_interface_aggregate(store_, spec);
  ASSERT_TRUE(result) << result.error().message();
  std::vector<std::pair<std::string, double>> groups;
  for (const auto& row : result->rows) groups.emplace_back(row.group_key.value_or("<none>"), *row.values.at(0));
  EXPECT_EQ(groups, (std::vector<std::pair<std::string, double>>{{"s1", 2}, {"s2", 1}, {"s3", 1}, {"<none>", 2}}));

  spec.group_by = contract::GroupBy{"s1", std::nullopt, std::nullopt, true};
  EXPECT_EQ(run_interface_aggregate(store_, spec).error(), ModelError::invalid_value("found by group"));
}

TEST_F(WaterfallColumns, StepsAndMergedColumnRefuseFormulaEdits) {
  for (const char* id : {"merged", "s1", "s3"}) {
    auto refused = ensure_not_waterfall_column(table_.fields, id);
    ASSERT_FALSE(refused) << id;
    EXPECT_TRUE(refused.error().is<ModelError::InvalidArgument>()) << id;
  }
  EXPECT_TRUE(ensure_not_waterfall_column(table_.fields, table_.fields.front().id));
}

}  // namespace
}  // namespace korvell::storage
