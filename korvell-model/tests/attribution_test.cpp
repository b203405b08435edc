#include "model/attribution/attribution.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "model/attribution/clock.hpp"

namespace korvell::model {
namespace {

TEST(UtcMsFromReading, TruncatesAndRefuses) {
  EXPECT_EQ(utc_ms_from_reading({false, 1, 500'000'000}), 1500);
  EXPECT_EQ(utc_ms_from_reading({false, 1, 999'900'000}), 1999);
  EXPECT_EQ(utc_ms_from_reading({false, 0, 0}), 0);
  EXPECT_EQ(utc_ms_from_reading({true, 0, 1}).error(), ModelError::invalid_value("system clock before unix epoch"));
  EXPECT_EQ(utc_ms_from_reading({false, 9'223'372'036'854'775ULL, 807'000'000}), INT64_MAX);
  EXPECT_EQ(utc_ms_from_reading({false, 9'223'372'036'854'775ULL, 808'000'000}).error(),
            ModelError::invalid_value("utc timestamp millis"));
  EXPECT_EQ(utc_ms_from_reading({false, UINT64_MAX, 0}).error(), ModelError::invalid_value("utc timestamp millis"));
}

TEST(NowUtcMs, RealClockAndOverride) {
  auto real = now_utc_ms();
  ASSERT_TRUE(real);
  EXPECT_GT(*real, 1'600'000'000'000);  // after September 2020
  {
    ScopedClockOverride fixed([] { return ScopedClockOverride::reading_at_ms(42); });
    EXPECT_EQ(now_utc_ms(), 42);
    {
      ScopedClockOverride before([] { return ScopedClockOverride::reading_at_ms(-1); });
      EXPECT_FALSE(now_utc_ms());
      // A failing clock gives attributions the time 0.
      EXPECT_EQ(new_attribution("a", AttributionChannel::Desktop{}).at_utc_ms, 0);
    }
    EXPECT_EQ(now_utc_ms(), 42);
  }
  EXPECT_GE(*now_utc_ms(), *real);
}

TEST(NowUtcMs, SystemClockInUtcMilliseconds) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
  const std::int64_t now = now_utc_ms().value();
  const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr)) * 1000 + 1000;
  EXPECT_GE(now, before);
  EXPECT_LT(now, after);
}

TEST(NowSystemTime, FollowsTheOverrideOnBothSidesOfTheEpoch) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  for (std::int64_t ms : {std::int64_t{1'700'000'000'123}, std::int64_t{0}, std::int64_t{-1500}}) {
    ScopedClockOverride fixed([ms] { return ScopedClockOverride::reading_at_ms(ms); });
    EXPECT_EQ(now_system_time(), system_clock::time_point(milliseconds(ms))) << ms;
  }
}

TEST(NewAttribution, ActorRules) {
  ScopedClockOverride fixed([] { return ScopedClockOverride::reading_at_ms(1000); });
  struct Case {
    std::optional<std::string> actor;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"agent_7", "agent_7"},
      {std::string(128, 'a'), std::string(128, 'a')},
      {"agent-7", "local"},
      {"", "local"},
      {std::string(129, 'a'), "local"},
      {"\xC3\xA9", "local"},
      {std::nullopt, "local"},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> actor;
    if (c.actor) actor = *c.actor;
    Attribution a = new_attribution(actor, AttributionChannel::Api{"key"});
    EXPECT_EQ(a.actor, c.expected);
    EXPECT_EQ(a.at_utc_ms, 1000);
    EXPECT_EQ(a.channel, AttributionChannel(AttributionChannel::Api{"key"}));
  }
}

TEST(AttributionScope, NestsAndRestores) {
  std::int64_t clock = 100;
  ScopedClockOverride moving([&] { return ScopedClockOverride::reading_at_ms(clock); });

  Attribution outside = current_attribution();
  EXPECT_EQ(outside.actor, "local");
  EXPECT_TRUE(outside.channel.get_if<AttributionChannel::Unscoped>());
  EXPECT_EQ(outside.at_utc_ms, 100);

  Attribution outer = new_attribution("user_1", AttributionChannel::Desktop{});
  Attribution inner = new_attribution("bot", AttributionChannel::Agent{"claude", "s_1"});
  {
    AttributionScope s1(outer);
    clock = 200;
    EXPECT_EQ(current_attribution(), outer);  // the scope's time, not the current time
    int result = with_attribution(inner, [&] {
      EXPECT_EQ(current_attribution(), inner);
      // Another thread sees no scope.
      std::thread([] { EXPECT_EQ(current_attribution().actor, "local"); }).join();
      return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(current_attribution(), outer);
  }
  Attribution after = current_attribution();
  EXPECT_EQ(after.actor, "local");
  EXPECT_TRUE(after.channel.get_if<AttributionChannel::Unscoped>());
  EXPECT_EQ(after.at_utc_ms, 200);
}

TEST(AttributionChannel, CommitSources) {
  struct Case {
    AttributionChannel channel;
    std::string source;
  };
  const std::vector<Case> cases = {
      {AttributionChannel::Desktop{}, "desktop"},
      {AttributionChannel::Agent{}, "agent"},
      {AttributionChannel::Api{}, "api"},
      {AttributionChannel::Mcp{"x"}, "mcp"},
      {AttributionChannel::Script{}, "desktop"},
      {AttributionChannel::Automation{}, "desktop"},
      {AttributionChannel::CloudWorker{}, "cloud_worker"},
      {AttributionChannel::System{}, "desktop"},
      {AttributionChannel::Unscoped{}, "desktop"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].channel.index(), i);
    EXPECT_EQ(cases[i].channel.commit_source(), cases[i].source);
  }
}

}  // namespace
}  // namespace korvell::model
