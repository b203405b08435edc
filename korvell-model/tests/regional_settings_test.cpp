#include "model/regional_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvell::model {
namespace {

TEST(RegionalSettings, ValidatesWorkspaceTimeZones) {
  struct Case {
    std::string name;
    std::optional<std::string> trimmed;
    std::string subject;
  };
  const std::vector<Case> cases = {
      {"UTC", "UTC", ""},
      {" Europe/Berlin\t", "Europe/Berlin", ""},
      {"Etc/GMT+5", "Etc/GMT+5", ""},
      {"EST", std::nullopt, "IANA timezone id"},
      {"Europe/Nowhere", std::nullopt, "IANA timezone id"},
      {"Europe/Berlin;", std::nullopt, "IANA timezone id"},
      {"   ", std::nullopt, "workspace timezone"},
  };
  for (const auto& c : cases) {
    auto result = validate_workspace_time_zone(c.name);
    if (c.trimmed) {
      EXPECT_EQ(result.value(), *c.trimmed);
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().subject(), c.subject) << c.name;
      EXPECT_EQ(result.error().kind(),
                c.subject == "workspace timezone" ? ModelError::Kind::EmptyValue : ModelError::Kind::InvalidValue);
    }
  }
}

TEST(RegionalSettings, ResolvesPreferredThenBaseThenDefaults) {
  EXPECT_EQ(resolve_regional_settings({}, {}), RegionalSettings{});

  RegionalOverrides base;
  base.time_zone = "Europe/Berlin";
  base.currency = "EUR";
  base.week_start = WeekStart::Sunday;
  RegionalOverrides preferred;
  preferred.currency = "";
  preferred.date_order = DateOrder::Dmy;
  preferred.number_format = NumberSeparators::PeriodComma;

  auto resolved = resolve_regional_settings(base, preferred);
  EXPECT_EQ(resolved.time_zone, "Europe/Berlin");
  EXPECT_EQ(resolved.currency, "");  // set even when empty
  EXPECT_EQ(resolved.week_start, WeekStart::Sunday);
  EXPECT_EQ(resolved.date_order, DateOrder::Dmy);
  EXPECT_EQ(resolved.number_format, NumberSeparators::PeriodComma);

  preferred.time_zone = "Mars/Olympus";  // a bad preferred zone falls to UTC, not to the base
  EXPECT_EQ(resolve_regional_settings(base, preferred).time_zone, "UTC");
}

TEST(RegionalSettings, ChecksOverrides) {
  RegionalOverrides overrides;
  overrides.time_zone = " America/New_York ";
  overrides.currency = "JPY";
  auto checked = check_regional_overrides(overrides);
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->time_zone, "America/New_York");

  overrides.currency = "usd";
  EXPECT_EQ(check_regional_overrides(overrides).error(), ModelError::invalid_value("currency"));
  overrides.currency.reset();
  overrides.time_zone = "EST";
  EXPECT_EQ(check_regional_overrides(overrides).error(), ModelError::invalid_value("IANA timezone id"));
  EXPECT_TRUE(check_regional_overrides({}).has_value());
}

TEST(RegionalSettings, NamesRoundTrip) {
  for (auto w : {WeekStart::Monday, WeekStart::Sunday, WeekStart::Saturday}) {
    EXPECT_EQ(week_start_from_name(week_start_name(w)), w);
  }
  for (auto d : {DateOrder::Ymd, DateOrder::Dmy, DateOrder::Mdy}) {
    EXPECT_EQ(date_order_from_name(date_order_name(d)), d);
  }
  EXPECT_EQ(week_start_from_name("Monday"), std::nullopt);
}

}  // namespace
}  // namespace korvell::model
