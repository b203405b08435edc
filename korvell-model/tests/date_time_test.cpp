#include "model/date_time.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

constexpr std::int64_t kHour = 3'600'000;

std::int64_t day_ms(std::int64_t y, unsigned m, unsigned d) { return days_from_civil(y, m, d) * kMillisPerDay; }

TEST(ParsePlainDate, AcceptsExistingDatesOnly) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> ms;
  };
  const std::vector<Case> cases = {
      {"2024-2-29", day_ms(2024, 2, 29)},
      {" 2024-02-29 ", day_ms(2024, 2, 29)},
      {"1970-01-01", 0},
      {"24-1-1", day_ms(24, 1, 1)},
      {"+2024-+3-+4", day_ms(2024, 3, 4)},
      {"1969-12-31", -kMillisPerDay},
      {"2023-2-29", std::nullopt},
      {"2024-04-31", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-00-01", std::nullopt},
      {"2024-01-32", std::nullopt},
      {"2024-01", std::nullopt},
      {"2024-01-02-03", std::nullopt},
      {"2024-01-02T10:00", std::nullopt},
      {"-5-01-01", std::nullopt},
      {"99999999999999999-01-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = parse_plain_date(c.text);
    if (c.ms) {
      ASSERT_TRUE(r) << c.text;
      EXPECT_EQ(*r, *c.ms) << c.text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), ModelError::invalid_value("date"));
    }
  }
}

TEST(ParseDateTimeText, IsoFormsWithAndWithoutOffset) {
  const std::int64_t june15 = day_ms(2024, 6, 15);
  struct Case {
    std::string text;
    std::optional<std::int64_t> ms;
  };
  const std::vector<Case> cases = {
      {"2024-06-15", june15},
      {"2024-06-15T10:00:00+02:00", june15 + 8 * kHour},
      {"2024-06-15T10:00:00Z", june15 + 10 * kHour},
      {"2024-06-15T10:00:00.1234Z", june15 + 10 * kHour + 123},
      {"2024-06-15T10:00", june15 + 10 * kHour},
      {"2024-06-15 10:00", june15 + 10 * kHour},
      {"2024-06-15t10:00:30", june15 + 10 * kHour + 30'000},
      {"2024-06-15T10:00-0530", june15 + 15 * kHour + 30 * 60'000},
      {"1969-12-31T23:59:59.5Z", -500},
      {"2024-06-15T24:00", std::nullopt},
      {"2024-06-31T10:00", std::nullopt},
      {"2024-06-15T10", std::nullopt},
      {"2024-06-15T10:00Zjunk", std::nullopt},
      {"June 15", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = parse_date_time_text(c.text);
    if (c.ms) {
      ASSERT_TRUE(r) << c.text;
      EXPECT_EQ(*r, *c.ms) << c.text;
    } else {
      EXPECT_FALSE(r) << c.text;
    }
  }
}

TEST(ParseTimeOfDay, TwelveAndTwentyFourHourClocks) {
  struct Case {
    std::string text;
    std::optional<TimeOfDay> time;
  };
  const std::vector<Case> cases = {
      {"12:00 am", TimeOfDay{0, 0}}, {"12:30 pm", TimeOfDay{12, 30}}, {"3:30 PM", TimeOfDay{15, 30}},
      {" 14:05 ", TimeOfDay{14, 5}}, {"1 : 5", TimeOfDay{1, 5}},      {"13:00 pm", std::nullopt},
      {"0:00 am", std::nullopt},     {"10:30:15", std::nullopt},      {"24:00", std::nullopt},
      {"10:60", std::nullopt},       {"1000", std::nullopt},          {"300:00", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_time_of_day(c.text), c.time) << c.text;
}

TEST(ParseDateCellText, FieldLayouts) {
  auto opts = [](std::optional<DateFormat> f, bool include_time = false,
                 std::optional<std::string> zone = std::nullopt) {
    DateOptions o;
    o.format = f;
    o.include_time = include_time;
    o.time_zone = std::move(zone);
    return o;
  };
  const std::int64_t june15 = day_ms(2024, 6, 15);
  struct Case {
    std::string text;
    DateOptions options;
    std::optional<std::int64_t> ms;
  };
  const std::vector<Case> cases = {
      {"6/15/2024", opts(DateFormat::Us), june15},
      {"6/15/2024 3:30 pm", opts(DateFormat::Us), june15},
      // UTC-4 on that date: 15:30 local is 19:30 UTC.
      {"6/15/2024 3:30 pm", opts(DateFormat::Us, true, "America/New_York"), june15 + 19 * kHour + 30 * 60'000},
      {"6/15/2024", opts(DateFormat::Us, true, "America/New_York"), june15 + 4 * kHour},
      {"6/15/2024 3:30 pm", opts(DateFormat::Us, true), june15 + 15 * kHour + 30 * 60'000},
      {"6/15/2024 3:30 pm", opts(DateFormat::Us, true, "Unknown/Zone"), june15 + 15 * kHour + 30 * 60'000},
      {"6/15/2024", opts(DateFormat::European), std::nullopt},
      {"15/6/2024", opts(DateFormat::European), june15},
      {"6/15/2024", opts(DateFormat::Local), june15},
      {"6/15/2024 25:00", opts(DateFormat::Us), std::nullopt},
      {"6/15", opts(DateFormat::Us), std::nullopt},
      {"6/15/2024", opts(std::nullopt), std::nullopt},
      {"2024-06-15 3:30 pm", opts(DateFormat::Iso, true), june15 + 15 * kHour + 30 * 60'000},
      {"Sat, Jun 15, 2024", opts(DateFormat::Friendly), june15},
      {"Saturday, June 15, 2024", opts(DateFormat::WeekdayShort), june15},
      {"June 15, 2024 9:05 am", opts(DateFormat::Friendly, true), june15 + 9 * kHour + 5 * 60'000},
      {"jun 15, 2024", opts(DateFormat::Weekday), june15},
      {"June 15 2024", opts(DateFormat::Friendly), std::nullopt},
      {"Mon, Jun 15, 2024", opts(DateFormat::Friendly), june15},  // the weekday is not compared
      {"Jun 31, 2024", opts(DateFormat::Friendly), std::nullopt},
      {"2/29/2023", opts(DateFormat::Us), std::nullopt},
      {"2/29/2024", opts(DateFormat::Us), day_ms(2024, 2, 29)},
      // A local time in the spring-forward gap lands on the transition
      // (03:00 EDT, 07:00 UTC) instead of failing.
      {"3/10/2024 2:30 am", opts(DateFormat::Us, true, "America/New_York"), day_ms(2024, 3, 10) + 7 * kHour},
      // In the autumn overlap the earlier instant (EDT) is taken.
      {"11/3/2024 1:30 am", opts(DateFormat::Us, true, "America/New_York"),
       day_ms(2024, 11, 3) + 5 * kHour + 30 * 60'000},
      // General forms ignore the field's zone.
      {"2024-06-15T10:00", opts(DateFormat::Us, true, "America/New_York"), june15 + 10 * kHour},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date_cell_text(c.text, c.options), c.ms) << c.text;
}

TEST(FormatUtcMsIso8601, DatesAndTimes) {
  struct Case {
    std::int64_t ms;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "1970-01-01"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {90'000'000, "1970-01-02T01:00:00Z"},
      {1, "1970-01-01T00:00:00.001Z"},
      {day_ms(2024, 2, 29), "2024-02-29"},
      {day_ms(24, 1, 1), "0024-01-01"},
      {day_ms(12345, 6, 7), "12345-06-07"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_utc_ms_iso8601(c.ms), c.text);
  // Extremes do not overflow.
  EXPECT_FALSE(format_utc_ms_iso8601(std::numeric_limits<std::int64_t>::min()).empty());
  EXPECT_FALSE(format_utc_ms_iso8601(std::numeric_limits<std::int64_t>::max()).empty());
}

TEST(CivilDates, RoundTripAndFloor) {
  for (std::int64_t days = -800'000; days <= 800'000; days += 997) {
    CivilDate d = civil_from_days(days);
    EXPECT_EQ(days_from_civil(d.year, d.month, d.day), days);
  }
  EXPECT_EQ(floor_to_utc_day(-1), -kMillisPerDay);
  EXPECT_EQ(floor_to_utc_day(kMillisPerDay + 5), kMillisPerDay);
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1900));
}

// Counts the calendar day by day from 1970-01-01 in both directions, with the
// Gregorian leap rule written out here, over the years -10000 to 10000.
TEST(CivilDates, EveryDayAgreesWithACountedCalendar) {
  auto month_length = [](std::int64_t y, unsigned m) -> unsigned {
    if (m != 2) return m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31;
    const bool leap = y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
    return leap ? 29 : 28;
  };
  auto check = [](std::int64_t days, std::int64_t y, unsigned m, unsigned d) {
    const CivilDate got = civil_from_days(days);
    if (got.year != y || got.month != m || got.day != d || days_from_civil(y, m, d) != days) {
      ADD_FAILURE() << "day " << days << " should be " << y << "-" << m << "-" << d << ", reads " << got.year << "-"
                    << got.month << "-" << got.day;
      return false;
    }
    return true;
  };
  CivilDate at{1970, 1, 1};
  for (std::int64_t days = 0; at.year <= 10000; ++days) {
    if (!check(days, at.year, at.month, at.day)) break;
    if (++at.day > month_length(at.year, at.month)) {
      at.day = 1;
      if (++at.month > 12) at.month = 1, ++at.year;
    }
  }
  at = {1970, 1, 1};
  for (std::int64_t days = 0; at.year >= -10000; --days) {
    if (!check(days, at.year, at.month, at.day)) break;
    if (--at.day == 0) {
      if (--at.month == 0) at.month = 12, --at.year;
      at.day = month_length(at.year, at.month);
    }
  }
  // Year -100 is no leap year: February 28 is followed by March 1.
  EXPECT_EQ(days_from_civil(-100, 3, 1) - days_from_civil(-100, 2, 28), 1);
  EXPECT_EQ(format_utc_ms_iso8601(days_from_civil(-100, 3, 1) * kMillisPerDay), "-100-03-01");
}

}  // namespace
}  // namespace korvell::model
