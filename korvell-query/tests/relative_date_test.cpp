#include "query/filter/relative_date.hpp"

#include <gtest/gtest.h>

#include "model/date_time.hpp"

namespace korvell::query {
namespace {

using model::FilterOperator;
using model::FilterValue;

std::int64_t noon_utc(int y, unsigned m, unsigned d) {
  return model::days_from_civil(y, m, d) * model::kMillisPerDay + 12 * 3600000LL;
}

std::string range_text(const RelativeDateRange& r) {
  return (r.first ? format_civil_date(*r.first) : std::string("..")) + "/" + format_civil_date(r.last);
}

TEST(RelativeDate, KeysResolveToCalendarRanges) {
  struct Case {
    std::string key;
    std::int64_t now;
    unsigned first_weekday;
    std::string range;
  };
  const auto wed = noon_utc(2024, 3, 13);  // a Wednesday
  const std::vector<Case> cases = {
      {"today", wed, 1, "2024-03-13/2024-03-13"},
      {"yesterday", wed, 1, "2024-03-12/2024-03-12"},
      {"tomorrow", wed, 1, "2024-03-14/2024-03-14"},
      {"past_1_days", wed, 1, "2024-03-13/2024-03-13"},
      {"past_7_days", wed, 1, "2024-03-07/2024-03-13"},
      {"next_3_days", wed, 1, "2024-03-13/2024-03-15"},
      {"ago_1_days", wed, 1, "2024-03-12/2024-03-12"},
      {"ago_2_weeks", wed, 1, "2024-02-26/2024-03-03"},
      {"ago_1_months", noon_utc(2024, 3, 31), 1, "2024-02-01/2024-02-29"},
      {"past_1_months", noon_utc(2024, 3, 31), 1, "2024-03-01/2024-03-31"},
      {"older_30_days", wed, 1, "../2024-02-11"},
      {"this_week", wed, 7, "2024-03-10/2024-03-16"},
      {"this_week", noon_utc(2024, 3, 17), 1, "2024-03-11/2024-03-17"},
      {"last_week", wed, 6, "2024-03-02/2024-03-08"},
      {"this_quarter", noon_utc(2024, 8, 15), 1, "2024-07-01/2024-09-30"},
      {"last_quarter", noon_utc(2024, 2, 1), 1, "2023-10-01/2023-12-31"},
      {"this_month", noon_utc(2024, 2, 10), 1, "2024-02-01/2024-02-29"},
      {"last_year", wed, 1, "2023-01-01/2023-12-31"},
  };
  for (const auto& c : cases) {
    auto r = resolve_relative_date(c.key, {c.now, "UTC", c.first_weekday});
    ASSERT_TRUE(r) << c.key;
    EXPECT_EQ(range_text(*r), c.range) << c.key;
  }
  for (std::string key : {"past_0_days", "past_1001_days", "past_x_days", "past_7_hours", "older_3_weeks",
                          "this_decade", "soon", "past_+_days", "past_7"}) {
    auto r = resolve_relative_date(key, {noon_utc(2024, 3, 13), "UTC", 1});
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error(), model::ModelError::invalid_value("filter relative date")) << key;
  }
}

TEST(RelativeDate, TodayIsTheDateInTheWorkspaceZone) {
  // 2024-03-13T23:00Z is already March 14 in Tokyo and still March 13 in New York.
  const std::int64_t late = model::days_from_civil(2024, 3, 13) * model::kMillisPerDay + 23 * 3600000LL;
  EXPECT_EQ(range_text(*resolve_relative_date("today", {late, "Asia/Tokyo", 1})), "2024-03-14/2024-03-14");
  EXPECT_EQ(range_text(*resolve_relative_date("today", {late, "America/New_York", 1})), "2024-03-13/2024-03-13");
  EXPECT_EQ(range_text(*resolve_relative_date("today", {late, "Not/AZone", 1})), "2024-03-13/2024-03-13");
}

TEST(RelativeDate, KeysAndLabels) {
  struct Case {
    std::string key;
    std::optional<std::uint32_t> count;
    std::optional<std::string> label;
  };
  const std::vector<Case> cases = {
      {"past_7_days", 7, "Last 7 days"},
      {"past_1_days", 1, "Last 1 day"},
      {"ago_1_weeks", 1, "1 week ago"},
      {"ago_1_months", 1, "1 month ago"},
      {"older_1_days", 1, "Older than 1 day"},
      {"past_0_days", 0, "Last 0 days"},
      {"this_week", std::nullopt, "This week"},
      {"past_07_days", std::nullopt, std::nullopt},
      {"past_+7_days", std::nullopt, std::nullopt},
      {"past_-7_days", std::nullopt, std::nullopt},
      {"past_99999999999_days", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_relative_date_key(c.key);
    EXPECT_EQ(relative_date_key_label(c.key), c.label) << c.key;
    if (c.label) {
      ASSERT_TRUE(parsed) << c.key;
      EXPECT_EQ(parsed->count, c.count) << c.key;
      if (c.count) {
        EXPECT_EQ(render_relative_date_key(*parsed->preset, *c.count), c.key);
      }
    }
  }
}

TEST(RelativeDate, ConditionsAreRewrittenByOperator) {
  const RelativeDateContext ctx{noon_utc(2024, 3, 13), "UTC", 1};
  struct Case {
    FilterOperator op;
    std::string key;
    FilterOperator new_op;
    FilterValue value;
  };
  const std::vector<Case> cases = {
      {FilterOperator::Is, "today", FilterOperator::Is, FilterValue::Date{"2024-03-13"}},
      {FilterOperator::IsNot, "today", FilterOperator::IsNot, FilterValue::Date{"2024-03-13"}},
      {FilterOperator::Is, "past_7_days", FilterOperator::Between, FilterValue::DateRange{"2024-03-07", "2024-03-13"}},
      {FilterOperator::IsNot, "past_7_days", FilterOperator::IsNot, FilterValue::DateRange{"2024-03-07", "2024-03-13"}},
      {FilterOperator::Before, "past_7_days", FilterOperator::Before, FilterValue::Date{"2024-03-07"}},
      {FilterOperator::After, "past_7_days", FilterOperator::After, FilterValue::Date{"2024-03-13"}},
      {FilterOperator::Is, "older_30_days", FilterOperator::OnOrBefore, FilterValue::Date{"2024-02-11"}},
      {FilterOperator::IsNot, "older_30_days", FilterOperator::After, FilterValue::Date{"2024-02-11"}},
  };
  for (const auto& c : cases) {
    auto r = relative_date_condition(c.op, c.key, ctx);
    ASSERT_TRUE(r) << c.key;
    EXPECT_EQ(r->op, c.new_op) << c.key;
    EXPECT_EQ(r->value, c.value) << c.key;
  }
  EXPECT_EQ(relative_date_condition(FilterOperator::Before, "older_30_days", ctx).error(),
            model::ModelError::invalid_value("filter condition"));
}

TEST(RelativeDate, BoundsAreLocalMidnightsInUtcMilliseconds) {
  const std::int64_t day = model::kMillisPerDay;
  const std::int64_t mar1 = model::days_from_civil(2024, 3, 1) * day;
  const std::int64_t tokyo = 9 * 3600000LL;
  auto is = date_condition_range(FilterOperator::Is, FilterValue::Date{"2024-03-01"}, "Asia/Tokyo");
  ASSERT_TRUE(is);
  EXPECT_EQ(is->start_utc_ms, mar1 - tokyo);
  EXPECT_EQ(is->end_utc_ms, mar1 + day - tokyo);
  EXPECT_FALSE(is->negated);
  auto range = date_condition_range(FilterOperator::IsNot, FilterValue::DateRange{"2024-03-01", "2024-03-01"}, "UTC");
  EXPECT_EQ(range->start_utc_ms, mar1);
  EXPECT_EQ(range->end_utc_ms, mar1 + day);
  EXPECT_TRUE(range->negated);
  auto before = date_condition_range(FilterOperator::Before, FilterValue::Date{"2024-03-01"}, "UTC");
  EXPECT_EQ(before->start_utc_ms, std::nullopt);
  EXPECT_EQ(before->end_utc_ms, mar1);
  auto after = date_condition_range(FilterOperator::After, FilterValue::Date{"2024-03-01"}, "UTC");
  EXPECT_EQ(after->start_utc_ms, mar1 + day);
  EXPECT_EQ(after->end_utc_ms, std::nullopt);
  // Spring forward in New York at 02:00 on 2024-03-10: the day is 23 hours long.
  auto dst = date_condition_range(FilterOperator::Is, FilterValue::Date{"2024-03-10"}, "America/New_York");
  EXPECT_EQ(*dst->end_utc_ms - *dst->start_utc_ms, 23 * 3600000LL);

  EXPECT_EQ(date_condition_range(FilterOperator::Is, FilterValue::Date{"2024-2-5"}, "UTC").error(),
            model::ModelError::invalid_value("filter date"));
  EXPECT_EQ(
      date_condition_range(FilterOperator::Between, FilterValue::DateRange{"2024-03-02", "2024-03-01"}, "UTC").error(),
      model::ModelError::invalid_value("filter date range"));
  EXPECT_EQ(date_condition_range(FilterOperator::Between, FilterValue::Date{"2024-03-01"}, "UTC").error(),
            model::ModelError::invalid_value("filter condition"));
}

TEST(RelativeDate, InputChecksGiveOneMessage) {
  struct Case {
    FilterOperator op;
    FilterValue value;
    std::optional<std::string_view> message;
  };
  const std::vector<Case> cases = {
      {FilterOperator::Is, FilterValue::RelativeDate{"past_7_days"}, std::nullopt},
      {FilterOperator::Before, FilterValue::RelativeDate{"older_3_days"}, "Use is or is not with older than"},
      {FilterOperator::Is, FilterValue::RelativeDate{"someday"}, "Pick a date"},
      {FilterOperator::Between, FilterValue::DateRange{"2024-02-30", "2024-03-01"}, "Pick both dates"},
      {FilterOperator::Between, FilterValue::DateRange{"2024-03-02", "2024-03-01"}, "End is before start"},
      {FilterOperator::Between, FilterValue::DateRange{"2024-03-01", "2024-03-01"}, std::nullopt},
      {FilterOperator::Is, FilterValue::Date{"2024-2-5"}, "Pick a date"},
      {FilterOperator::Is, FilterValue::Date{"2024-02-29"}, std::nullopt},
      {FilterOperator::Is, FilterValue::Text{"2024-02-29"}, "Pick a date"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_date_filter_input(c.op, c.value), c.message);
}

}  // namespace
}  // namespace korvell::query
