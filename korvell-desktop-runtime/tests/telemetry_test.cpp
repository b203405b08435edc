#include <gtest/gtest.h>

#include "desktop_runtime/net/service_http_client.hpp"
#include "desktop_runtime/settings/small_json_file.hpp"
#include "desktop_runtime/telemetry/telemetry_client.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "runtime_test_support/fake_http_server.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

using runtime_test_support::FakeHttpServer;
using runtime_test_support::FakeResponse;
using runtime_test_support::RecordedRequest;

TEST(PrivacyRegion, FromTimeZoneThenLocale) {
  struct Case {
    std::optional<std::string> tz, locale;
    PrivacyRegion region;
  };
  const Case cases[] = {
      {"Europe/Berlin", std::nullopt, PrivacyRegion::eu},
      {"America/Toronto", std::nullopt, PrivacyRegion::us},
      {"Asia/Tokyo", std::nullopt, PrivacyRegion::other},
      {"Atlantic/Bermuda", std::nullopt, PrivacyRegion::other},
      {"Atlantic/Canary", std::nullopt, PrivacyRegion::eu},
      {"UTC", "en_GB", PrivacyRegion::eu},
      {"Etc/UTC", "en_US", PrivacyRegion::us},
      {std::nullopt, "es_419", PrivacyRegion::other},
      {std::nullopt, "fr", PrivacyRegion::eu},
      {std::nullopt, std::nullopt, PrivacyRegion::eu},
  };
  for (const auto& c : cases) EXPECT_EQ(privacy_region(c.tz, c.locale), c.region) << c.tz.value_or("-");
}

TEST(TelemetryEvents, Buckets) {
  const std::pair<std::uint64_t, const char*> counts[] = {{0, "0"},         {1, "1-10"},          {10, "1-10"},
                                                          {11, "11-100"},   {101, "101-1k"},      {1000, "101-1k"},
                                                          {1001, "1k-10k"}, {100000, "10k-100k"}, {100001, "100k+"}};
  for (auto [n, text] : counts) EXPECT_EQ(count_bucket(n), text);
  const std::pair<std::uint64_t, const char*> durations[] = {
      {0, "<1s"}, {9, "1-10s"}, {10, "10-60s"}, {599, "1-10m"}, {600, "10m+"}};
  for (auto [s, text] : durations) EXPECT_EQ(duration_bucket(s), text);
  using std::chrono::milliseconds;
  EXPECT_EQ(rounded_duration_ms(milliseconds(1234)), 1230u);
  EXPECT_EQ(rounded_duration_ms(milliseconds(1235)), 1240u);
  EXPECT_EQ(rounded_duration_ms(milliseconds(4)), 0u);
  EXPECT_EQ(rounded_duration_ms(std::chrono::hours(48)), 86'400'000u);
}

TEST(TelemetryEvents, CommonPropertiesUserAgent) {
  TelemetryContext context;
  context.os_version = "12";
  context.app_version = "2.1.0";
  auto p = common_properties(context, "stable");
  EXPECT_EQ(p.find("$raw_user_agent")->as_string(), "Korvell/2.1.0 (Linux 12; x86_64)");
  context.os_version.reset();
  context.app_version.reset();
  p = common_properties(context, "dev");
  EXPECT_EQ(p.find("$raw_user_agent")->as_string(), "Korvell/dev (Linux; x86_64)");
  EXPECT_EQ(p.find("environment")->as_string(), "dev");
  EXPECT_EQ(p.find("app_version"), nullptr);
}

TEST(SavedTelemetry, DamagedRecordsReadAsDenied) {
  EXPECT_FALSE(parse_saved_telemetry(R"({"consent":"granted","analytics_id":"nope"})"));
  EXPECT_FALSE(parse_saved_telemetry(R"({"consent":"maybe","analytics_id":null})"));
  EXPECT_FALSE(parse_saved_telemetry(R"({"consent":"granted","consent":"granted"})"));
  auto ok = parse_saved_telemetry(R"({"consent":"granted","analytics_id":null,"linked":"has space"})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->consent, ConsentState::granted);
  EXPECT_FALSE(ok->linked);
  EXPECT_EQ(saved_telemetry_text({ConsentState::unset, "a", std::nullopt, std::nullopt}),
            R"({"consent":"unset","analytics_id":"a"})");
}

struct ClientFixture {
  testing::TempFolder temp;
  std::vector<std::string> posted;
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};

  std::shared_ptr<TelemetryClient> client(PrivacyRegion region, bool key = true) {
    TelemetryOptions o;
    o.data_dir = temp.path();
    if (key) o.project_key = "phc_" + std::string(44, 'a');
    o.service_url = "http://127.0.0.1:1";
    o.context.region = region;
    o.context.app_version = "2.0.0";
    o.transport = [this](std::string_view, std::string_view body) {
      posted.emplace_back(body);
      return true;
    };
    o.monotonic = [this] { return now; };
    return TelemetryClient::create(std::move(o));
  }
};

std::vector<std::string> names(const std::vector<platform::json::Value>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.get("event")->as_string());
  return out;
}

TEST(TelemetryClient, ConsentGateByRegionAndAccount) {
  ClientFixture f;
  auto eu = f.client(PrivacyRegion::eu);
  eu->track(telemetry_event("table_created"));
  EXPECT_TRUE(eu->queued_events().empty());
  EXPECT_TRUE(eu->status().consent_prompt_needed);
  eu->link_account("acct_1");
  eu->track(telemetry_event("table_created"));
  EXPECT_EQ(names(eu->queued_events()), (std::vector<std::string>{"table_created"}));

  ClientFixture g;
  auto us = g.client(PrivacyRegion::us);
  us->track(telemetry_event("table_created"));
  EXPECT_EQ(us->queued_events().size(), 1u);
  ASSERT_TRUE(us->set_consent(false));
  EXPECT_TRUE(us->queued_events().empty());
  us->track(telemetry_event("table_created"));
  EXPECT_TRUE(us->queued_events().empty());

  ClientFixture h;
  auto no_key = h.client(PrivacyRegion::us, false);
  no_key->track(telemetry_event("table_created"));
  EXPECT_TRUE(no_key->queued_events().empty());
}

TEST(TelemetryClient, FirstLaunchAndUpdateEvents) {
  ClientFixture f;
  auto first = f.client(PrivacyRegion::us);
  first->track(app_started_event(std::chrono::seconds(2)));
  first->track(app_started_event(std::chrono::seconds(2)));
  EXPECT_EQ(names(first->queued_events()),
            (std::vector<std::string>{"app_first_launched", "app_started", "app_started"}));
  auto text = platform::files::read_text_file(f.temp.path() / "telemetry.json", 4096);
  ASSERT_TRUE(text);
  auto saved = parse_saved_telemetry(*text);
  ASSERT_TRUE(saved && saved->analytics_id);
  EXPECT_EQ(saved->version, "2.0.0");
  // The next release reports the update once.
  SavedTelemetry older = *saved;
  older.version = "1.0.0";
  ASSERT_TRUE(write_small_file(f.temp.path() / "telemetry.json", saved_telemetry_text(older)));
  auto second = f.client(PrivacyRegion::us);
  second->track(app_started_event(std::chrono::seconds(1)));
  auto events = second->queued_events();
  EXPECT_EQ(names(events), (std::vector<std::string>{"app_started", "app_updated"}));
  EXPECT_EQ(events[1].get("properties")->get("from_version")->as_string(), "1.0.0");
}

TEST(TelemetryClient, QueueBoundsAndPriorityEviction) {
  ClientFixture f;
  auto c = f.client(PrivacyRegion::us);
  for (int i = 0; i < 101; ++i) c->track(telemetry_event("table_created"));
  EXPECT_EQ(c->queued_events().size(), 100u);
  c->track(sync_failed_event("network"));
  auto events = c->queued_events();
  EXPECT_EQ(events.size(), 100u);
  EXPECT_EQ(names(events).back(), "sync_failed");
  c->track(sync_failed_event("network"));  // keyed once per process
  EXPECT_EQ(names(c->queued_events()).back(), "sync_failed");
  EXPECT_EQ(c->queued_events().size(), 100u);
}

TEST(TelemetryClient, ThrottlesRunObservations) {
  ClientFixture f;
  auto c = f.client(PrivacyRegion::us);
  for (int i = 0; i < 65; ++i) c->track(desktop_run_observed_event(RunOperation::sync_pull, RunOutcome::succeeded));
  EXPECT_EQ(c->queued_events().size(), 3u);  // the 1st, 33rd and 65th
  for (int i = 0; i < 7; ++i) {
    c->track(desktop_run_observed_event(RunOperation::sync_pull, RunOutcome::failed));
    f.now += std::chrono::seconds(10);
  }
  EXPECT_EQ(c->queued_events().size(), 5u);  // at 0 s and 60 s
  for (int i = 0; i < 4; ++i) c->track(desktop_state_entered_event("column_run", "a", "b", "network"));
  EXPECT_EQ(c->queued_events().size(), 8u);
}

TEST(TelemetryClient, SpansOfAnotherIdentityAreDropped) {
  ClientFixture f;
  auto c = f.client(PrivacyRegion::us);
  auto span = c->start_span(RunOperation::sync_pull);
  EXPECT_EQ(span.state, TraceSpan::State::untraced);
  c->link_account("someone");
  c->track_timed(span, RunOutcome::succeeded);
  EXPECT_TRUE(c->queued_events().empty());
  c->track_timed(c->start_span(RunOperation::sync_pull), RunOutcome::stopped);
  auto events = c->queued_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].get("properties")->get("error_class"), nullptr);
}

TEST(TelemetryClient, SendsBatchesOfTwentyAndLogsThem) {
  ClientFixture f;
  auto c = f.client(PrivacyRegion::us);
  for (int i = 0; i < 45; ++i) c->track(telemetry_event("table_created"));
  c->send_one_batch();
  c->send_one_batch();
  EXPECT_EQ(c->queued_events().size(), 5u);
  ASSERT_EQ(f.posted.size(), 2u);
  auto body = platform::json::parse(f.posted[0]);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->get("batch")->as_array().size(), 20u);
  EXPECT_TRUE(std::filesystem::exists(f.temp.path() / "telemetry-log.jsonl"));
  f.now += std::chrono::seconds(901);
  c->send_one_batch();
  EXPECT_EQ(f.posted.size(), 2u);  // expired
}

TEST(TraceExport, ResponsesAndStatus) {
  EXPECT_TRUE(trace_response_accepted(""));
  EXPECT_FALSE(trace_response_accepted(std::string("\x0a\x02\x08\x01", 4)));  // rejected_spans = 1
  EXPECT_TRUE(trace_response_accepted(std::string("\x0a\x02\x08\x00", 4)));
  EXPECT_FALSE(trace_response_accepted("\x0f"));
  auto request = encode_trace_export({FinishedSpan{{1}, {2}, 10, 20, RunOperation::sync_pull, RunOutcome::failed}});
  EXPECT_NE(request.find("sync_pull"), std::string::npos);
  EXPECT_NE(request.find("korvell.desktop.runs"), std::string::npos);
}

TEST(ServiceHttpClient, BoundedWaitsAndNoRedirects) {
  FakeHttpServer silent([](const RecordedRequest&) { return FakeResponse{200, "", {}, true}; });
  ServiceHttpClient http(
      {.connect_timeout = std::chrono::milliseconds(500), .request_timeout = std::chrono::milliseconds(300)});
  auto answer = http.post(silent.base_url() + "/batch/", {}, "{}");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().timed_out);

  FakeHttpServer redirect([](const RecordedRequest&) {
    return FakeResponse{302, "", {{"Location", "http://127.0.0.1:1/"}}};
  });
  auto redirected = http.post(redirect.base_url() + "/batch/", {}, "{}");
  ASSERT_TRUE(redirected);
  EXPECT_FALSE(redirected->is_success());
  EXPECT_EQ(redirect.requests().size(), 1u);
}

}  // namespace
}  // namespace korvell::desktop_runtime
