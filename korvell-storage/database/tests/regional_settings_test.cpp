#include "storage/database/regional_settings.hpp"

#include <gtest/gtest.h>

#include "storage/database/workspace_opener.hpp"

namespace korvell::storage {
namespace {

using model::DateOrder;
using model::RegionalOverrides;
using model::WeekStart;

class RegionalSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_in_memory_workspace_store();
    ASSERT_TRUE(opened.has_value());
    store.emplace(std::move(*opened));
  }
  void store_raw(const std::string& value) {
    ASSERT_TRUE(store->connection().exec("INSERT OR REPLACE INTO storage_metadata VALUES ('regional_settings_v1', '" +
                                         value + "')"));
  }
  std::optional<std::string> raw() {
    return store->connection()
        .query_optional_text("SELECT value FROM storage_metadata WHERE key = 'regional_settings_v1'")
        .value();
  }
  std::optional<WorkspaceStore> store;
};

TEST_F(RegionalSettingsTest, StoredValuesLoadOrFallBackToDefaults) {
  const model::RegionalSettings defaults{};
  EXPECT_EQ(load_regional_settings(*store).value(), defaults);
  struct Case {
    std::string stored;
    std::string time_zone;
    std::string currency;
  };
  const Case cases[] = {
      {R"({"time_zone":" Europe/Paris","currency":"EUR"})", "Europe/Paris", "EUR"},
      {R"({"time_zone":"Europe/Paris","currency":"eur"})", "UTC", "USD"},
      {R"({"time_zone":"Mars/Olympus"})", "UTC", "USD"},
      {R"({"currency":"EUR","currency":"GBP"})", "UTC", "USD"},
      {R"({"week_start":"funday"})", "UTC", "USD"},
      {R"({"currency":null,"colour":"red"})", "UTC", "USD"},
      {"not json", "UTC", "USD"},
  };
  for (const auto& c : cases) {
    store_raw(c.stored);
    auto loaded = load_regional_settings(*store);
    ASSERT_TRUE(loaded.has_value()) << c.stored;
    EXPECT_EQ(loaded->time_zone, c.time_zone) << c.stored;
    EXPECT_EQ(loaded->currency, c.currency) << c.stored;
  }
}

TEST_F(RegionalSettingsTest, SavingChecksTrimsAndRemoves) {
  RegionalOverrides s;
  s.time_zone = " America/New_York ";
  s.week_start = WeekStart::Sunday;
  s.date_order = DateOrder::Dmy;
  ASSERT_TRUE(save_regional_settings(*store, s));
  EXPECT_EQ(raw(),
            std::optional<std::string>(R"({"time_zone":"America/New_York","week_start":"sunday","date_order":"dmy"})"));

  RegionalOverrides bad;
  bad.currency = "XYZ";
  auto refused = save_regional_settings(*store, bad);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "invalid currency");
  EXPECT_TRUE(raw().has_value());

  ASSERT_TRUE(save_regional_settings(*store, RegionalOverrides{}));
  EXPECT_FALSE(raw().has_value());
  EXPECT_TRUE(save_regional_settings(*store, RegionalOverrides{}).has_value());
}

TEST_F(RegionalSettingsTest, CalendarDaysAndWeeks) {
  constexpr std::int64_t kSundayNoon = (3 * 86400 + 12 * 3600) * 1000LL;  // 1970-01-04
  struct Case {
    WeekStart start;
    std::int64_t ms;
    std::int64_t day;
    std::int64_t week;
  };
  const Case cases[] = {
      {WeekStart::Monday, kSundayNoon, 3, 0},
      {WeekStart::Sunday, kSundayNoon, 3, 1},
      {WeekStart::Saturday, kSundayNoon, 3, 1},
      {WeekStart::Monday, -12 * 3600 * 1000LL, -1, 0},
  };
  for (const auto& c : cases) {
    model::RegionalSettings settings;
    settings.week_start = c.start;
    auto conn = Connection::open(":memory:");
    ASSERT_TRUE(register_calendar_functions(*conn, settings));
    std::string args = std::to_string(c.ms);
    EXPECT_EQ(conn->query_int64("SELECT vc_calendar_day(" + args + ")").value(), c.day);
    EXPECT_EQ(conn->query_int64("SELECT vc_calendar_week(" + args + ")").value(), c.week);
    EXPECT_FALSE(conn->query_int64("SELECT vc_calendar_day('1')").has_value());
  }
}

TEST_F(RegionalSettingsTest, ClockUsesTheWeekStart) {
  RegionalOverrides s;
  s.week_start = WeekStart::Saturday;
  ASSERT_TRUE(save_regional_settings(*store, s));
  auto clock = workspace_now(*store);
  ASSERT_TRUE(clock.has_value());
  EXPECT_EQ(clock->first_weekday, 6);
  EXPECT_NE(clock->time_zone, nullptr);
  EXPECT_GT(clock->instant_utc_ms, 1700000000000);
}

}  // namespace
}  // namespace korvell::storage
