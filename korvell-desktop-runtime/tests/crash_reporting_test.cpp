#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "desktop_runtime/crash_reporting/crash_reporter.hpp"
#include "desktop_runtime/crash_reporting/fault_report_upload.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/read.hpp"
#include "platform/process/child_process.hpp"
#include "runtime_test_support/fake_http_server.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Value;
using runtime_test_support::FakeHttpServer;
using runtime_test_support::FakeResponse;
using runtime_test_support::RecordedRequest;

const std::string kConfiguredKey(44, 'k');
constexpr std::uint64_t kDay = 86'400;
constexpr std::uint64_t kNoon = 19'000 * kDay + kDay / 2;

// Bodies handed to the sender, from whichever thread sends them.
struct SentBodies {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> sent;  // (url, body)

  ReportSender sender() {
    return [this](std::string_view url, std::string_view body) {
      std::lock_guard guard(mutex);
      sent.emplace_back(url, body);
      changed.notify_all();
      return true;
    };
  }
  std::vector<std::pair<std::string, std::string>> wait_for(std::size_t n) {
    std::unique_lock guard(mutex);
    changed.wait_for(guard, std::chrono::seconds(10), [&] { return sent.size() >= n; });
    return sent;
  }
};

struct ReporterFixture {
  testing::TempFolder temp;
  SentBodies bodies;
  std::uint64_t now = kNoon;

  std::shared_ptr<CrashReporter> reporter(PrivacyRegion region = PrivacyRegion::us, std::string release = "1.0.0",
                                          std::optional<std::filesystem::path> data_dir = std::nullopt) {
    CrashReporterOptions o;
    o.release = std::move(release);
    o.data_dir = data_dir ? *data_dir : temp.path();
    o.configured_project_key = kConfiguredKey;
    o.service_url = "https://analytics.invalid";
    o.context.region = region;
    o.context.app_version = o.release;
    o.sender = bodies.sender();
    o.wall = [this] { return model::ClockReading{false, now, 0}; };
    return CrashReporter::create(std::move(o));
  }
  void write(std::string_view name, std::string_view text) {
    std::ofstream(temp.path() / name, std::ios::binary | std::ios::trunc) << text;
  }
};

Value parse(const std::string& text) {
  auto value = platform::json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

const Value& the_event(const Value& body) { return body.get("batch")->as_array().at(0); }

TEST(CrashConsent, DecidesWhetherReportsGoOut) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no consent file
    PrivacyRegion region;
    std::optional<CrashReportingStatus> status;
  };
  const Case cases[] = {
      {"consent-first device without a choice", std::nullopt, PrivacyRegion::eu, CrashReportingStatus{false, true}},
      {"other device without a choice", std::nullopt, PrivacyRegion::us, CrashReportingStatus{true, false}},
      {"consent-first device that agreed", R"({"consent":"granted"})", PrivacyRegion::eu,
       CrashReportingStatus{true, false}},
      {"declined", R"({"consent":"denied"})", PrivacyRegion::us, CrashReportingStatus{false, false}},
      {"unknown word reads as declined", R"({"consent":"maybe"})", PrivacyRegion::us,
       CrashReportingStatus{false, false}},
      {"no consent key reads as declined", R"({"other":1})", PrivacyRegion::us, CrashReportingStatus{false, false}},
      {"repeated key reads as declined", R"({"consent":"granted","consent":"granted"})", PrivacyRegion::us,
       CrashReportingStatus{false, false}},
      {"trailing text reads as declined", R"({"consent":"granted"} x)", PrivacyRegion::eu,
       CrashReportingStatus{false, false}},
      {"trailing white space is fine", "{\"consent\":\"granted\",\"x\":[]}\n ", PrivacyRegion::eu,
       CrashReportingStatus{true, false}},
  };
  for (const auto& c : cases) {
    ReporterFixture f;
    if (c.file) f.write(kCrashConsentFile, *c.file);
    EXPECT_EQ(f.reporter(c.region)->status(), c.status) << c.name;
  }

  ReporterFixture f;
  CrashReporterOptions no_key;
  no_key.configured_project_key = std::string(43, 'k') + "!";
  no_key.data_dir = f.temp.path();
  auto without_key = CrashReporter::create(no_key);
  EXPECT_EQ(without_key->status(), std::nullopt);
  without_key->set_consent(true);
  EXPECT_FALSE(without_key->enabled());
  EXPECT_FALSE(std::filesystem::exists(f.temp.path() / kCrashConsentFile));
  EXPECT_EQ(checked_project_key(kConfiguredKey), "phc_" + kConfiguredKey);
  EXPECT_EQ(checked_project_key(std::string(45, 'k')), std::nullopt);
}

TEST(CrashConsent, TheSwitchStoresTheChoiceAndAFailedSaveKeepsReportsOff) {
  ReporterFixture f;
  auto r = f.reporter(PrivacyRegion::eu);
  r->set_consent(true);
  EXPECT_EQ(r->status(), (CrashReportingStatus{true, false, false}));
  EXPECT_EQ(*platform::files::read_text_file(f.temp.path() / kCrashConsentFile, 100), R"({"consent":"granted"})");
  r->set_consent(false);
  EXPECT_EQ(r->status(), (CrashReportingStatus{false, false, false}));
  EXPECT_EQ(*platform::files::read_text_file(f.temp.path() / kCrashConsentFile, 100), R"({"consent":"denied"})");

  // A data folder that cannot be created: the choice is not stored.
  f.write("plain-file", "x");
  auto broken = f.reporter(PrivacyRegion::us, "1.0.0", f.temp.path() / "plain-file" / "data");
  EXPECT_TRUE(broken->enabled());
  broken->set_consent(true);
  EXPECT_EQ(broken->status(), (CrashReportingStatus{false, false, true}));
  broken->set_consent(false);
  EXPECT_EQ(broken->status(), (CrashReportingStatus{false, false, true}));
}

TEST(CrashReportSlots, AtMostOncePerLocationDayAndReleaseAndEightADay) {
  ReporterFixture f;
  auto r = f.reporter();
  auto record = [](std::string location, std::uint64_t time, std::string release = "1.0.0") {
    return CrashRecord{std::move(release), "linux", std::move(location), time};
  };
  EXPECT_TRUE(r->claim_report_slot(record("a", kNoon)));
  EXPECT_FALSE(r->claim_report_slot(record("a", kNoon + 60)));
  EXPECT_TRUE(r->claim_report_slot(record("a", kNoon + kDay)));  // after midnight UTC
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(r->claim_report_slot(record("l" + std::to_string(i), kNoon + kDay)));
  EXPECT_FALSE(r->claim_report_slot(record("ninth", kNoon + kDay)));
  auto sent = parse_sent_today(*platform::files::read_text_file(f.temp.path() / kSentTodayFile, 4096));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->day, kNoon / kDay + 1);
  EXPECT_EQ(sent->locations.size(), 8u);
  // The same eight under another release: a fresh one-entry record.
  EXPECT_TRUE(r->claim_report_slot(record("ninth", kNoon + kDay, "1.0.1")));
  sent = parse_sent_today(*platform::files::read_text_file(f.temp.path() / kSentTodayFile, 4096));
  EXPECT_EQ(sent, (SentToday{kNoon / kDay + 1, "1.0.1", {"ninth"}}));
  // A damaged record is replaced.
  f.write(kSentTodayFile, "{\"day\":");
  EXPECT_TRUE(r->claim_report_slot(record("a", kNoon + kDay, "1.0.1")));

  // No data folder, or one that cannot be written: nothing is claimed.
  CrashReporterOptions none;
  none.configured_project_key = kConfiguredKey;
  EXPECT_FALSE(CrashReporter::create(none)->claim_report_slot(record("a", kNoon)));
  f.write("plain-file", "x");
  EXPECT_FALSE(f.reporter(PrivacyRegion::us, "1.0.0", f.temp.path() / "plain-file")->claim_report_slot(record("a", 1)));
}

TEST(HandledFailures, OneReportPerKindAndDayWithACleanCode) {
  const std::pair<std::string, std::string> codes[] = {
      {"schema_too_new", "schema_too_new"},         {"", "other"},    {std::string(65, 'a'), "other"},
      {std::string(64, 'a'), std::string(64, 'a')}, {"a.b", "other"}, {"Disk full-2", "Disk full-2"},
  };
  for (const auto& [code, sent] : codes) EXPECT_EQ(handled_failure_code(code), sent) << code;

  ReporterFixture f;
  auto r = f.reporter();
  EXPECT_TRUE(r->capture_handled_error(HandledFailureKind::store_open, "schema_too_new"));
  EXPECT_FALSE(r->capture_handled_error(HandledFailureKind::store_open, "another_code"));
  EXPECT_TRUE(r->capture_handled_error(HandledFailureKind::agent_install, "claude"));
  auto sent = f.bodies.wait_for(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "https://analytics.invalid/batch/");
  auto body = parse(sent[0].second.find("store_open") != std::string::npos ? sent[0].second : sent[1].second);
  EXPECT_EQ(body.get("api_key")->as_string(), "phc_" + kConfiguredKey);
  const auto& event = the_event(body);
  EXPECT_EQ(event.get("event")->as_string(), "$exception");
  EXPECT_EQ(event.get("distinct_id")->as_string(), "korvell-desktop");
  const auto& props = event.get("properties")->as_object();
  std::vector<std::string> keys;
  for (const auto& [name, value] : props) keys.push_back(name);
  const std::vector<std::string> leading{"$exception_list",
                                         "$exception_fingerprint",
                                         "$exception_level",
                                         "$process_person_profile",
                                         "$geoip_disable",
                                         "release",
                                         "environment",
                                         "os",
                                         "failure",
                                         "code",
                                         "$os"};
  ASSERT_GE(keys.size(), leading.size());
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(leading.size())),
            leading);
  const auto& exception = props.find("$exception_list")->as_array().at(0);
  EXPECT_EQ(exception.get("value")->as_string(), "store_open: schema_too_new");
  EXPECT_TRUE(exception.get("mechanism")->get("handled")->as_bool());
  EXPECT_EQ(props.find("$exception_fingerprint")->as_string(), "desktop:handled:store_open");
  EXPECT_EQ(props.find("release")->as_string(), "korvell-desktop@1.0.0");
  EXPECT_EQ(props.find("environment")->as_string(), "production");  // not the common "prod"

  // Declined: nothing is claimed or sent.
  ReporterFixture g;
  g.write(kCrashConsentFile, R"({"consent":"denied"})");
  EXPECT_FALSE(g.reporter()->capture_handled_error(HandledFailureKind::update_apply, "x"));
  EXPECT_FALSE(std::filesystem::exists(g.temp.path() / kSentTodayFile));
}

TEST(StateBreaches, SixteenDistinctOnesPerProcess) {
  ReporterFixture f;
  auto r = f.reporter();
  EXPECT_TRUE(r->report_state_breach("active_past_lease"));
  EXPECT_FALSE(r->report_state_breach("active_past_lease"));
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(r->report_state_breach("t" + std::to_string(i)));
  EXPECT_FALSE(r->report_state_breach("seventeenth"));
  auto sent = f.bodies.wait_for(16);
  EXPECT_EQ(sent.size(), 16u);
  bool found = false;
  for (const auto& [url, text] : sent) {
    auto body = parse(text);
    const auto& props = *the_event(body).get("properties");
    if (props.get("transition")->as_string() != "active_past_lease") continue;
    found = true;
    EXPECT_EQ(props.get("$exception_fingerprint")->as_string(), "desktop:state:column_run:active_past_lease");
    EXPECT_EQ(props.get("$exception_list")->as_array().at(0).get("value")->as_string(),
              "column_run: active_past_lease");
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(std::filesystem::exists(f.temp.path() / kSentTodayFile));  // no daily claim
}

TEST(ReportSender, AcceptsOnlyA2xxAnswerAndGivesUpOnSilence) {
  auto send = blocking_report_sender();
  struct Case {
    FakeResponse answer;
    bool accepted;
  };
  const Case cases[] = {
      {FakeResponse{200, "{}"}, true},
      {FakeResponse{204, ""}, true},
      {FakeResponse{302, "", {{"Location", "http://127.0.0.1:1/batch/"}}}, false},
      {FakeResponse{500, ""}, false},
      {FakeResponse{200, "", {}, true}, false},  // accepts the request and never answers
  };
  for (const auto& c : cases) {
    FakeHttpServer server([&](const RecordedRequest&) { return c.answer; });
    EXPECT_EQ(send(server.base_url() + "/batch/", R"({"batch":[]})"), c.accepted) << c.answer.status;
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);  // a redirect is not followed
    EXPECT_EQ(requests[0].headers["content-type"], "application/json");
    EXPECT_EQ(requests[0].body, R"({"batch":[]})");
  }
  // Nobody listening: refused at once.
  EXPECT_FALSE(send("http://127.0.0.1:1/batch/", "{}"));
}

TEST(CrashLocation, SiteInItsImage) {
  using platform::crash::FaultReport;
  using platform::crash::LoadedImage;
  LoadedImage program{"/opt/Korvell.app/bin/korvell", {0xab}, 0x5000, 0x1000, 0x1000};
  LoadedImage library{"/usr/lib/libstdc++.so.6", {0xcd}, 0x9000, 0x2000, 0x100};
  struct Case {
    FaultReport report;
    std::string location;
  };
  const Case cases[] = {
      {{"SIGSEGV", "", 1, 0x5010, {0x9001, 0x5020}, {program, library}}, "SIGSEGV@korvell+0x1010"},
      {{"SIGSEGV", "", 1, 0x9004, {}, {program, library}}, "SIGSEGV@libstdc++.so.6+0x2004"},
      // terminate has no faulting instruction: the innermost program frame.
      {{"terminate", "", 1, 0, {0x9001, 0x5abc, 0x5020}, {program, library}}, "terminate@korvell+0x1abc"},
      {{"terminate", "", 1, 0, {0x9001}, {program, library}}, "terminate"},
      {{"SIGBUS", "", 1, 0x1, {}, {program}}, "SIGBUS"},
  };
  for (const auto& c : cases) EXPECT_EQ(crash_location(c.report), c.location);

  FaultReport deep{"SIGSEGV", "", 1, 0x5000, {}, {program, library}};
  for (std::uint64_t i = 0; i < 200; ++i) deep.frames.push_back(0x5000 + i);  // innermost first
  auto frames = reported_frames(deep);
  ASSERT_EQ(frames.size(), 64u);
  EXPECT_EQ(frames.front(), 0x5000u + 63);
  EXPECT_EQ(frames.back(), 0x5000u);
  auto images = debug_images({program, library}, frames);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].get("code_file")->as_string(), "korvell");
  EXPECT_EQ(address_text(4'294'967'296), "0x0000000100000000");
  EXPECT_EQ(elf_debug_id({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14}),
            "04030201-0605-0807-090A-0B0C0D0E0F10");
}

// The whole way: a real process installs the capture and crashes; the next
// start records the crash and sends it to a local service.
struct CrashedChild {
  testing::TempFolder temp;
  std::filesystem::path data_dir = temp.path() / "data";

  platform::process::ExitStatus crash(const std::string& how) {
    auto child = platform::process::ChildProcess::start(KORVELL_FAULT_CHILD_PATH, {data_dir.string(), "9.9.9", how});
    EXPECT_TRUE(child);
    for (int i = 0; i < 3000; ++i) {
      auto status = child->try_wait();
      if (!status) break;
      if (*status) return **status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return child->kill_and_wait();
  }
};

TEST(PanicReports, ACrashIsRecordedAndSentAtTheNextStart) {
  struct Case {
    std::string how;
    int signal_number;
    std::string location_prefix;
  };
  const Case cases[] = {
      {"segv", SIGSEGV, "SIGSEGV@korvell-fault-child+0x"},
      {"terminate", SIGABRT, "terminate@korvell-fault-child+0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    CrashedChild child;
    auto status = child.crash(c.how);
    EXPECT_FALSE(status.exited_normally);
    EXPECT_EQ(status.code, c.signal_number);

    FakeHttpServer service([](const RecordedRequest&) { return FakeResponse{200, "{}"}; });
    CrashReporterOptions o;
    o.release = "10.0.0";  // the next start runs a newer release
    o.data_dir = child.data_dir;
    o.configured_project_key = kConfiguredKey;
    o.service_url = service.base_url();
    o.context.region = PrivacyRegion::us;
    auto reporter = CrashReporter::create(o);

    auto crash = take_previous_crash(child.data_dir, "10.0.0");
    ASSERT_TRUE(crash);
    EXPECT_FALSE(std::filesystem::exists(child.data_dir / kFaultReportFile));
    EXPECT_FALSE(take_previous_crash(child.data_dir, "10.0.0"));
    auto last = parse_crash_record(*platform::files::read_text_file(child.data_dir / kLastCrashFile, 4096));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->release, "9.9.9");
    EXPECT_EQ(last->os, "linux");
    EXPECT_TRUE(last->location.starts_with(c.location_prefix)) << last->location;
    EXPECT_EQ(*last, crash->record);

    EXPECT_EQ(report_previous_crash(*reporter, *crash), CrashReportOutcome::sent);
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/batch/");
    auto body = parse(requests[0].body);
    const auto& props = *the_event(body).get("properties");
    const auto& exception = props.get("$exception_list")->as_array().at(0);
    EXPECT_EQ(exception.get("type")->as_string(), "Panic");
    EXPECT_EQ(exception.get("value")->as_string(), last->location);
    EXPECT_FALSE(exception.get("mechanism")->get("handled")->as_bool());
    const auto& frames = exception.get("stacktrace")->get("frames")->as_array();
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 64u);
    for (const auto& frame : frames) EXPECT_EQ(frame.get("instruction_addr")->as_string().size(), 18u);
    EXPECT_EQ(props.get("$exception_fingerprint")->as_string(), "desktop:panic:" + last->location);
    EXPECT_EQ(props.get("$exception_level")->as_string(), "fatal");
    EXPECT_EQ(props.get("release")->as_string(), "korvell-desktop@9.9.9");
    bool child_image = false;
    for (const auto& image : props.get("$debug_images")->as_array()) {
      EXPECT_EQ(image.get("debug_id")->as_string().size(), 36u);
      EXPECT_GE(image.get("code_id")->as_string().size(), 32u);
      child_image |= image.get("code_file")->as_string() == "korvell-fault-child";
    }
    EXPECT_TRUE(child_image);

    // The same crash again that day is recorded but not sent again.
    EXPECT_FALSE(child.crash(c.how).exited_normally);
    auto again = take_previous_crash(child.data_dir, "10.0.0");
    ASSERT_TRUE(again);
    EXPECT_EQ(report_previous_crash(*reporter, *again), CrashReportOutcome::already_reported);
    EXPECT_EQ(service.requests().size(), 1u);
  }
}

TEST(PanicReports, WithoutConsentOnlyTheRecordIsKept) {
  CrashedChild child;
  EXPECT_FALSE(child.crash("segv").exited_normally);
  FakeHttpServer silent([](const RecordedRequest&) { return FakeResponse{200, "", {}, true}; });
  CrashReporterOptions o;
  o.release = "9.9.9";
  o.data_dir = child.data_dir;
  o.configured_project_key = kConfiguredKey;
  o.service_url = silent.base_url();
  o.context.region = PrivacyRegion::eu;  // consent first, none given
  auto crash = take_previous_crash(child.data_dir, "9.9.9");
  ASSERT_TRUE(crash);
  EXPECT_TRUE(std::filesystem::exists(child.data_dir / kLastCrashFile));
  EXPECT_EQ(report_previous_crash(*CrashReporter::create(o), *crash), CrashReportOutcome::not_allowed);
  EXPECT_TRUE(silent.requests().empty());

  // Allowed, but the service never answers: the send gives up.
  o.context.region = PrivacyRegion::us;
  EXPECT_EQ(report_previous_crash(*CrashReporter::create(o), *crash), CrashReportOutcome::send_failed);
  EXPECT_EQ(silent.requests().size(), 1u);
}

}  // namespace
}  // namespace korvell::desktop_runtime
