#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "storage/database/sqlite/connection.hpp"
#include "storage/tables/reads/aggregate_result_values.hpp"

namespace korvell::storage {
namespace {

TEST(InterfaceReadsAggregateValues, KeysAndMetrics) {
  struct Case {
    SqlValue value;
    bool marker;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {std::int64_t{1}, true, "t"},
      {std::int64_t{-3}, true, "t"},
      {std::int64_t{0}, true, "f"},
      {1.0, true, "1"},
      {std::int64_t{42}, false, "42"},
      {std::int64_t{-42}, false, "-42"},
      {42.0, false, "42"},
      {42.5, false, "42.5"},
      {1e15, false, "1000000000000000"},
      {1e-7, false, "0.0000001"},
      {1e300 * 1e10, false, "inf"},
      {-1e300 * 1e10, false, "-inf"},
      {std::string("north"), true, "north"},
      {std::monostate{}, false, std::nullopt},
      {SqlBlob{{1, 2}}, false, std::nullopt},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(aggregate_key_text(k.value, k.marker), k.key) << (k.key ? *k.key : "none");
  }
  const std::vector<SqlValue> metrics = {std::string("12"), std::int64_t{12}, 2.5, 1e300 * 1e10, std::monostate{}};
  const std::vector<std::optional<double>> expected = {std::nullopt, 12.0, 2.5, std::nullopt, std::nullopt};
  EXPECT_EQ(aggregate_metric_values(metrics), expected);
}

TEST(InterfaceReadsAggregateValues, RowsAreReadKeysFirst) {
  auto c = Connection::open(":memory:");
  ASSERT_TRUE(c);
  auto stmt = c->prepare("SELECT 'east', 1, 3, 4.5, NULL");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(*stmt->step());
  auto values = read_result_row_values(*stmt, 0, 5);
  ASSERT_TRUE(values);
  const bool markers[] = {false, true};
  AggregateKeyReader keys(*values, markers);
  EXPECT_EQ(keys.next_aggregate_key(), "east");
  EXPECT_EQ(keys.next_aggregate_key(), "t");
  EXPECT_EQ(keys.next_aggregate_key(), std::nullopt);  // markers used up
  const std::vector<std::optional<double>> expected = {3.0, 4.5, std::nullopt};
  EXPECT_EQ(aggregate_metric_values(keys.remaining()), expected);
  EXPECT_FALSE(read_result_row_values(*stmt, 3, 6));

  auto bad = c->prepare("SELECT 1, CAST(x'c328' AS TEXT)");
  ASSERT_TRUE(bad);
  ASSERT_TRUE(*bad->step());
  EXPECT_FALSE(read_result_row_values(*bad, 0, 2));
}

}  // namespace
}  // namespace korvell::storage
