#include "model/display_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/date_time.hpp"

namespace korvell::model {
namespace {

constexpr std::int64_t kSaturdayEvening = 1772906700000;   // 2026-03-07T18:05:00Z
constexpr std::int64_t kSaturdayMidnight = 1772841600000;  // 2026-03-07T00:00:00Z
constexpr std::int64_t kSaturdayLate = 1772926200000;      // 2026-03-07T23:30:00Z

TEST(FormatNumber, AppliesEveryOption) {
  auto fmt_with = [](auto set) {
    NumberFormat f;
    set(f);
    return f;
  };
  struct Case {
    NumberFormat format;
    double value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {fmt_with([](auto& f) { f.thousands = true; }), 1234.5, "1,234.5"},
      {fmt_with([](auto& f) { f.thousands = true, f.currency = "$", f.decimals = 2; }), 1234.5, "$1,234.50"},
      {fmt_with([](auto& f) {
         f.separators = NumberSeparators::PeriodComma, f.thousands = true, f.currency = "\xE2\x82\xAC",
         f.currency_after = true;
       }),
       1234.5, "1.234,5 \xE2\x82\xAC"},
      {fmt_with([](auto& f) { f.currency = "CHF ", f.currency_after = true; }), 3, "3 CHF"},
      {fmt_with([](auto& f) { f.currency = "CHF "; }), 3, "CHF 3"},
      {fmt_with([](auto& f) { f.thousands = true, f.negative_parens = true, f.currency = "$"; }), -1234.5,
       "($1,234.5)"},
      {fmt_with([](auto& f) { f.currency = "$"; }), -2, "-$2"},
      {fmt_with([](auto& f) { f.decimals = 2; }), -0.004, "0.00"},
      {fmt_with([](auto& f) { f.decimals = 2; }), 0.125, "0.13"},  // halves away from zero
      {fmt_with([](auto& f) { f.decimals = 2; }), 1.005, "1.00"},  // 1.005 is just below the half
      {fmt_with([](auto& f) { f.decimals = 0; }), 2.5, "3"},
      {fmt_with([](auto& f) { f.decimals = 1; }), 9.96, "10.0"},
      {fmt_with([](auto& f) { f.percent = true; }), 0.125, "12.5%"},
      {fmt_with([](auto& f) { f.percent_whole = true; }), 12.5, "12.5%"},
      {fmt_with([](auto& f) { f.percent = true; }), 1, "100%"},
      {fmt_with([](auto& f) { f.abbreviate = true; }), 999, "999"},
      {fmt_with([](auto& f) { f.abbreviate = true; }), 1500, "1.5K"},
      {fmt_with([](auto& f) { f.abbreviate = true; }), 2500000, "2.5M"},
      {fmt_with([](auto& f) { f.abbreviate = true; }), 1000, "1.0K"},
      {fmt_with([](auto& f) { f.abbreviate = true; }), -3e9, "-3.0B"},
      {fmt_with([](auto& f) { f.abbreviate = true, f.decimals = 2; }), 1234, "1.23K"},
      {fmt_with([](auto& f) { f.thousands = true, f.separators = NumberSeparators::SpaceComma; }), 1234567.25,
       "1 234 567,25"},
      {fmt_with([](auto& f) { f.no_negatives = true; }), -1, "-1"},
      {NumberFormat{}, 0.1 + 0.2, "0.30000000000000004"},
      {NumberFormat{}, 1e21, "1000000000000000000000"},
      {NumberFormat{}, std::nan(""), "NaN"},
      {NumberFormat{}, std::numeric_limits<double>::infinity(), "inf"},
      {NumberFormat{}, -std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number_value(c.format, c.value), c.expected) << c.value;
}

TEST(FormatDate, ShowsFormatsZonesAndClocks) {
  auto opts = [](std::optional<DateFormat> format, bool time, bool h24, std::optional<std::string> zone) {
    DateOptions o;
    o.format = format, o.include_time = time, o.clock_24h = h24, o.time_zone = std::move(zone);
    return o;
  };
  struct Case {
    std::int64_t ms;
    DateOptions options;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {kSaturdayEvening, opts(std::nullopt, false, false, {}), "2026-03-07"},
      {kSaturdayEvening, opts(std::nullopt, true, false, {}), "2026-03-07T18:05:00Z"},
      {kSaturdayEvening, opts(DateFormat::Us, false, false, {}), "3/7/2026"},
      {kSaturdayEvening, opts(DateFormat::Local, false, false, {}), "3/7/2026"},
      {kSaturdayEvening, opts(DateFormat::European, true, true, "UTC"), "7/3/2026 18:05"},
      {kSaturdayEvening, opts(DateFormat::Us, true, false, "America/New_York"), "3/7/2026 1:05 PM"},
      {kSaturdayEvening, opts(DateFormat::Us, true, false, "Nowhere/City"), "3/7/2026 6:05 PM"},
      {kSaturdayEvening, opts(DateFormat::Iso, false, false, {}), "2026-03-07"},
      {kSaturdayEvening, opts(DateFormat::Friendly, false, false, {}), "March 7, 2026"},
      {kSaturdayEvening, opts(DateFormat::Weekday, false, false, {}), "Saturday, March 7, 2026"},
      {kSaturdayEvening, opts(DateFormat::WeekdayShort, false, false, {}), "Sat, Mar 7, 2026"},
      {kSaturdayMidnight, opts(DateFormat::Us, true, false, {}), "3/7/2026 12:00 AM"},
      {kSaturdayMidnight + 12 * 3600000, opts(DateFormat::Us, true, false, {}), "3/7/2026 12:00 PM"},
      // a date-only field keeps the UTC day whatever its zone
      {kSaturdayLate, opts(DateFormat::Us, false, false, "Australia/Brisbane"), "3/7/2026"},
      {kSaturdayLate, opts(DateFormat::Us, true, true, "Australia/Brisbane"), "3/8/2026 09:30"},
      {0, opts(DateFormat::Weekday, false, false, {}), "Thursday, January 1, 1970"},
      {-1, opts(DateFormat::Iso, false, false, {}), "1969-12-31"},
      {400'000LL * 366 * 86'400'000, opts(DateFormat::Us, false, false, {}), "+400780-07-18"},
  };
  for (const auto& c : cases) {
    std::string got = format_date_value(c.ms, c.options);
    if (c.expected.starts_with('+')) {
      EXPECT_EQ(got, format_date_value(c.ms, opts(std::nullopt, false, false, {})));  // out of range: ISO
    } else {
      EXPECT_EQ(got, c.expected) << c.ms;
    }
  }
}

TEST(FormatDate, ZoneDateAndLocalDayNumber) {
  DateOptions zoned;
  zoned.format = DateFormat::Iso, zoned.include_time = true, zoned.time_zone = "Australia/Brisbane";
  EXPECT_EQ(zone_date_text(kSaturdayLate, zoned), "2026-03-08");
  DateOptions no_format = zoned;
  no_format.format.reset();
  EXPECT_EQ(zone_date_text(kSaturdayLate, no_format), "2026-03-07");
  EXPECT_EQ(zone_date_text(400'000LL * 366 * 86'400'000, zoned), std::nullopt);

  const std::int64_t saturday_days = kSaturdayMidnight / 86'400'000;
  EXPECT_EQ(local_day_number("Australia/Brisbane", kSaturdayLate), saturday_days + 1);
  EXPECT_EQ(local_day_number("America/New_York", kSaturdayMidnight), saturday_days - 1);
  EXPECT_EQ(local_day_number("Not/AZone", kSaturdayLate), saturday_days);
  EXPECT_EQ(local_day_number("UTC", -1), -1);
  EXPECT_EQ(local_day_number("UTC", std::numeric_limits<std::int64_t>::max()), -719528);
}

// The first and last instants dates may hold, -9999-01-02T01:59:59Z and
// 9999-12-30T22:00:00Z, are shown in every format like any other date.
TEST(FormatDate, EdgesOfTheSupportedYears) {
  constexpr std::int64_t kFirst = -377'705'023'201'000;
  constexpr std::int64_t kLast = 253'402'207'200'000;
  DateOptions options;
  options.include_time = true;
  struct Case {
    std::int64_t ms;
    DateFormat format;
    std::optional<std::string> zone;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {kFirst, DateFormat::Friendly, std::nullopt, "January 2, -9999 1:59 AM"},
      {kFirst, DateFormat::Iso, std::nullopt, "-9999-01-02 1:59 AM"},
      {kFirst, DateFormat::Weekday, std::nullopt, "Tuesday, January 2, -9999 1:59 AM"},
      {kFirst, DateFormat::European, "America/New_York", "1/1/-9999 9:03 PM"},
      {kLast, DateFormat::Us, std::nullopt, "12/30/9999 10:00 PM"},
      {kLast, DateFormat::WeekdayShort, "Asia/Tokyo", "Fri, Dec 31, 9999 7:00 AM"},
      {days_from_civil(-100, 3, 1) * kMillisPerDay, DateFormat::Friendly, std::nullopt, "March 1, -100 12:00 AM"},
  };
  for (const auto& c : cases) {
    options.format = c.format, options.time_zone = c.zone;
    EXPECT_EQ(format_date_value(c.ms, options), c.expected) << c.ms;
  }
  options.format = DateFormat::Iso, options.time_zone = std::nullopt;
  EXPECT_EQ(zone_date_text(kFirst, options), "-9999-01-02");
  EXPECT_EQ(local_day_number("UTC", kFirst), days_from_civil(-9999, 1, 2));
  EXPECT_EQ(local_day_number("America/New_York", kFirst), days_from_civil(-9999, 1, 1));
}

TEST(FormatToggles, SwitchCurrencyDecimalsAndEuropeanStyle) {
  NumberFormat dollars;
  dollars.currency = "$";
  EXPECT_EQ(currency_decimals_toggle(dollars).decimals, 2);
  dollars.decimals = 2;
  EXPECT_EQ(currency_decimals_toggle(dollars).decimals, 0);
  dollars.decimals = 0;
  EXPECT_EQ(currency_decimals_toggle(dollars).decimals, 2);

  NumberFormat yen;
  yen.currency = "\xC2\xA5";
  EXPECT_EQ(currency_decimals_toggle(yen), yen);
  NumberFormat unknown;
  unknown.currency = "USD";  // a code, not a symbol
  EXPECT_EQ(currency_decimals_toggle(unknown), unknown);

  NumberFormat euro;
  euro.currency = "\xE2\x82\xAC";
  auto european = european_style_toggle(euro);
  EXPECT_EQ(european.separators, NumberSeparators::PeriodComma);
  EXPECT_TRUE(european.currency_after);
  EXPECT_EQ(european_style_toggle(european), euro);
  EXPECT_FALSE(european_style_toggle(NumberFormat{}).currency_after);
}

TEST(RegionalDefaults, FillOnlyWhatTheFieldLeavesOpen) {
  RegionalSettings settings;
  settings.number_format = NumberSeparators::SpaceComma;
  settings.time_zone = "Europe/Berlin";

  FieldType number = FieldType::Number{};
  EXPECT_EQ(apply_regional_defaults(number, settings).get_if<FieldType::Number>()->format.separators,
            NumberSeparators::SpaceComma);
  NumberFormat own;
  own.separators = NumberSeparators::CommaPeriod;
  EXPECT_EQ(apply_regional_defaults(FieldType::Number{own}, settings), FieldType(FieldType::Number{own}));

  DateOptions with_time;
  with_time.include_time = true;
  EXPECT_EQ(apply_regional_defaults(FieldType::Date{with_time}, settings).get_if<FieldType::Date>()->options.time_zone,
            "Europe/Berlin");
  EXPECT_EQ(apply_regional_defaults(FieldType::Date{}, settings), FieldType(FieldType::Date{}));

  FormulaDefinition shown_as_number;
  shown_as_number.expression = "1";
  shown_as_number.format = NumberFormat{};
  auto formula = apply_regional_defaults(FieldType::Formula{shown_as_number}, settings);
  EXPECT_EQ(std::get<NumberFormat>(*formula.get_if<FieldType::Formula>()->definition.format).separators,
            NumberSeparators::SpaceComma);
  FormulaDefinition shown_as_date = shown_as_number;
  shown_as_date.format = with_time;
  EXPECT_EQ(apply_regional_defaults(FieldType::Formula{shown_as_date}, settings),
            FieldType(FieldType::Formula{shown_as_date}));
}

TEST(CellDisplay, FormatsByFieldType) {
  NumberFormat dollars;
  dollars.currency = "$";
  dollars.decimals = 2;
  DateOptions us;
  us.format = DateFormat::Us;
  FormulaDefinition formula;
  formula.format = dollars;
  FormulaDefinition date_formula;
  date_formula.format = us;
  SelectConfig choices;
  choices.choices = {{ChoiceColor::Red, "c1", "Hot"}, {ChoiceColor::Blue, "c2", "Cold"}};

  struct Case {
    FieldType type;
    CellValue value;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {FieldType::Number{dollars}, CellValue::number(3), "$3.00"},
      {FieldType::Number{dollars}, CellValue::text("3"), std::nullopt},
      {FieldType::Number{dollars}, CellValue::null(), std::nullopt},
      {FieldType::Date{us}, CellValue::date(kSaturdayEvening), "3/7/2026"},
      {FieldType::Formula{formula}, CellValue::number(1.5), "$1.50"},
      {FieldType::Formula{formula}, CellValue::date(0), std::nullopt},
      {FieldType::Formula{date_formula}, CellValue::date(kSaturdayEvening), "3/7/2026"},
      {FieldType::Formula{FormulaDefinition{}}, CellValue::number(1), std::nullopt},
      {FieldType::MultiSelect{choices}, CellValue::json(R"(["c2","c1"])"), "Cold, Hot"},
      {FieldType::SingleSelect{choices}, CellValue::text("c1"), "Hot"},
      {FieldType::Text{}, CellValue::text("x"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(format_cell_for_display(c.type, c.value), c.expected);
}

TEST(CreditAmount, ParsesAndFormatsHundredths) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> amount;
  };
  const std::vector<Case> cases = {
      {"0.01", 1},
      {"5", 500},
      {"5.5", 550},
      {"12.05", 1205},
      {"255", 25500},
      {"255.00", 25500},
      {"255.01", std::nullopt},
      {"0", std::nullopt},
      {"0.0", std::nullopt},
      {"007", std::nullopt},
      {"5.", std::nullopt},
      {".5", std::nullopt},
      {"+5", std::nullopt},
      {"1e2", std::nullopt},
      {"1.234", std::nullopt},
      {" 5", std::nullopt},
      {"1000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_credit_amount(c.text);
    if (c.amount) {
      EXPECT_EQ(parsed.value(), *c.amount) << c.text;
    } else {
      EXPECT_EQ(parsed.error(), ModelError::invalid_value("credit price")) << c.text;
    }
  }
  for (auto [amount, text] : std::vector<std::pair<std::uint32_t, std::string>>{
           {500, "5"}, {550, "5.5"}, {505, "5.05"}, {1, "0.01"}, {25500, "255"}, {1210, "12.1"}}) {
    EXPECT_EQ(format_credit_amount(amount), text);
    EXPECT_EQ(parse_credit_amount(text).value(), amount);
  }
}

}  // namespace
}  // namespace korvell::model
