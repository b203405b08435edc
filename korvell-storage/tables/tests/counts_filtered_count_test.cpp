#include <gtest/gtest.h>

#include <string>

#include "search_test_tables.hpp"
#include "storage/tables/reads/count_cache.hpp"
#include "storage/tables/reads/filtered_count.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

model::FilterGroup city_is(const std::string& city) {
  model::FilterCondition c;
  c.field_id = "f_city";
  c.op = model::FilterOperator::Is;
  c.value = model::FilterValue::Text{city};
  model::FilterGroup g;
  g.items.push_back(c);
  return g;
}

class CountsFilteredCount : public ::testing::Test {
 protected:
  void SetUp() override {
    add_table(store, "t1", {text_field("f_city")});
    add_records(store, "t1", {"r1", "r2", "r3"});
    put_fields(store,
               {{"r1", R"({"f_city":"Paris"})"}, {"r2", R"({"f_city":"Paris"})"}, {"r3", R"({"f_city":"Oslo"})"}});
  }

  Result<std::int64_t> cached(std::string_view table, const model::FilterGroup& filter) {
    return cached_filtered_count(store, table, filter, std::nullopt);
  }

  // Marks the memoised count so that a hit shows.
  void mark_memo(std::int64_t value) {
    auto memo = store.count_memo();
    for (auto& [key, count] : memo->counts) count = static_cast<std::uint64_t>(value);
  }

  WorkspaceStore store = search_store();
};

TEST_F(CountsFilteredCount, CountsRecordsThatPassTheFilter) {
  struct Case {
    std::string table;
    model::FilterGroup filter;
    std::int64_t count;
  };
  const Case cases[] = {
      {"t1", {}, 3},  {"t1", city_is("Paris"), 2}, {"t1", city_is("Rome"), 0}, {"no_such_table", {}, 0},
      {" t1", {}, 0},  // counted under the id as passed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(count_filtered_records(store, c.table, c.filter, std::nullopt).value(), c.count);
    EXPECT_EQ(cached(c.table, c.filter).value(), c.count);
  }
  model::FilterGroup unknown_field = city_is("Paris");
  unknown_field.items[0].field_id = "f_nope";
  EXPECT_FALSE(count_filtered_records(store, "t1", unknown_field, std::nullopt));
  for (std::string blank : {"", "   "}) {
    EXPECT_EQ(count_filtered_records(store, blank, {}, std::nullopt).error(), ModelError::empty_value("table"));
    EXPECT_EQ(cached(blank, {}).error(), ModelError::empty_value("table"));
  }
}

TEST_F(CountsFilteredCount, MemoHoldsUntilARowChanges) {
  const auto paris = city_is("Paris");
  EXPECT_EQ(cached("t1", paris).value(), 2);
  mark_memo(99);
  EXPECT_EQ(cached("t1", paris).value(), 99);

  // An update that matches no row changes nothing: the memo stays.
  must(store.connection().exec("UPDATE local_records SET position = position WHERE id = 'none'"), "no-op");
  EXPECT_EQ(cached("t1", paris).value(), 99);
  // The uncached count always queries.
  EXPECT_EQ(count_filtered_records(store, "t1", paris, std::nullopt).value(), 2);

  // Any row change, in any table, clears it.
  must(store.connection().exec("INSERT INTO storage_metadata (key, value) VALUES ('unrelated', 'v')"), "write");
  EXPECT_EQ(cached("t1", paris).value(), 2);
  EXPECT_EQ(store.count_memo()->counts.size(), 1u);
}

TEST_F(CountsFilteredCount, MemoKeysAreTheFilterTexts) {
  model::FilterGroup ab = city_is("Paris");
  ab.items.push_back(city_is("Oslo").items[0]);
  ab.combinator = model::FilterCombinator::Or;
  model::FilterGroup ba = city_is("Oslo");
  ba.items.push_back(city_is("Paris").items[0]);
  ba.combinator = model::FilterCombinator::Or;
  EXPECT_EQ(cached("t1", ab).value(), 3);
  EXPECT_EQ(cached("t1", ab).value(), 3);
  EXPECT_EQ(store.count_memo()->counts.size(), 1u);
  EXPECT_EQ(cached("t1", ba).value(), 3);  // same meaning, another key
  EXPECT_EQ(store.count_memo()->counts.size(), 2u);
}

TEST_F(CountsFilteredCount, MemoBounds) {
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(cached("t1", city_is("c" + std::to_string(i))));
  EXPECT_EQ(store.count_memo()->counts.size(), 256u);
  ASSERT_TRUE(cached("t1", city_is("one more")));
  EXPECT_EQ(store.count_memo()->counts.size(), 1u);

  // An entry heavier than the whole memo is never stored and clears nothing.
  const auto heavy = city_is(std::string(1000, 'x'));
  EXPECT_LE(count_memo_entry_weight("t1", 1100), kCountMemoMaxWeight);
  EXPECT_EQ(count_memo_entry_weight("t1", 1100), 2 + 2048u);
  EXPECT_EQ(count_memo_entry_weight("t1", 10), 2 + 128u);
  EXPECT_GT(count_memo_entry_weight("t1", kCountMemoMaxWeight), kCountMemoMaxWeight);
  ASSERT_TRUE(cached("t1", heavy));
  EXPECT_EQ(store.count_memo()->counts.size(), 2u);
  // Filter texts cannot reach the weight limit within the compiler's limits,
  // so the weight bound is checked through the entry weights: 130 entries of
  // 2 KiB exceed 256 KiB and the memo starts over.
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(cached("t1", city_is(std::string(1000, 'a' + i % 26) + std::to_string(i))));
  EXPECT_LT(store.count_memo()->counts.size(), 130u);
  EXPECT_LE(store.count_memo()->key_bytes, kCountMemoMaxWeight);
}

TEST_F(CountsFilteredCount, AFilterTooHeavyForTheMemoIsCountedEveryTime) {
  ASSERT_TRUE(cached("t1", city_is("Paris")));
  model::FilterGroup heavy;
  for (int c = 0; c < 6; ++c) {
    model::FilterCondition any;
    any.field_id = "f_city";
    any.op = model::FilterOperator::IsNoneOf;
    std::vector<std::string> values;
    for (int v = 0; v < 50; ++v) values.push_back(std::string(1000, static_cast<char>('a' + c)) + std::to_string(v));
    any.value = model::FilterValue::TextList{values};
    heavy.items.push_back(any);
  }
  EXPECT_EQ(cached("t1", heavy).value(), 3);
  EXPECT_EQ(cached("t1", heavy).value(), 3);
  // Not stored, and the lighter entry stays.
  EXPECT_EQ(store.count_memo()->counts.size(), 1u);
}

}  // namespace
}  // namespace korvell::storage
