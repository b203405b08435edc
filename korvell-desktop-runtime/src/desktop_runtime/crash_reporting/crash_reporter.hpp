// Crash reporting: error reports to the analytics service's "/batch/"
// endpoint, each one "$exception" event in a batch of one, apart from usage
// analytics (own consent file, own sender, own switch). Three kinds: fatal
// crashes of the previous run (fault_report_upload.hpp), handled failures at
// fixed places, and impossible run-state transitions.
//
// Consent: without a project key nothing is sent. A device in the "eu"
// privacy region sends only after the user agreed ("granted"); any other
// device sends until the user declines. A damaged "crash-reporting.json"
// reads as declined, a missing one as unset.
//
// Every report carries the fixed distinct id "korvell-desktop", asks for no
// person profile and no IP geolocation, and holds no message and no user
// data beyond a short failure code. Crashes and handled failures are claimed
// in "last-crash-sent.json" first: each location at most once per UTC day
// and release, at most 8 a day; a claim that cannot be written sends
// nothing. State breaches are sent once per fingerprint and process, at most
// 16. Reports are never queued or retried.
//
// Thread-safe: built once; afterwards only the atomic flags change, and the
// daily record and the breach list each have their own mutex.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_runtime/crash_reporting/crash_records.hpp"
#include "desktop_runtime/crash_reporting/report_sender.hpp"
#include "desktop_runtime/settings/time_and_random.hpp"
#include "desktop_runtime/telemetry/telemetry_context.hpp"
#include "platform/json/value.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kProjectKeyPrefix = "phc_";
inline constexpr std::string_view kCrashDistinctId = "korvell-desktop";
inline constexpr std::string_view kCrashConsentSaveFailed =
    "Your choice could not be saved, so crash reports stay off.";
inline constexpr std::size_t kMaxStateBreaches = 16;

// The analytics project key from its configured 44 characters: the vendor
// prefix and them when all are ASCII letters or digits, else none.
std::optional<std::string> checked_project_key(std::string_view configured);

enum class HandledFailureKind : std::uint8_t { store_open = 0, update_apply = 1, agent_install = 2 };
std::string_view handled_failure_name(HandledFailureKind kind);
// 1-64 bytes of ASCII letters, digits, space, "-" and "_"; else "other".
std::string handled_failure_code(std::string_view code);

struct CrashReportingStatus {
  bool enabled = false;
  bool needs_choice = false;  // consent-first device without a stored choice
  bool save_failed = false;
  bool operator==(const CrashReportingStatus&) const = default;
};

struct CrashReporterOptions {
  std::string release;  // the bare application version
  std::optional<std::filesystem::path> data_dir;
  std::string configured_project_key;  // the 44 configured characters
  std::string service_url;             // the analytics service, e.g. "https://host"
  TelemetryContext context;            // common properties and the privacy region
  std::string channel = "stable";
  ReportSender sender = blocking_report_sender();
  WallClock wall = system_wall_clock();
  RandomSource random = system_random_source();
};

class CrashReporter {
 public:
  // Reads "crash-reporting.json" from the data folder.
  static std::shared_ptr<CrashReporter> create(CrashReporterOptions options);

  // None without a project key.
  std::optional<CrashReportingStatus> status() const;
  // The settings page's "Crash reports" switch.
  void set_consent(bool granted);
  bool enabled() const { return enabled_.load(); }
  bool has_project_key() const { return project_key_.has_value(); }

  // Whether a report keyed by the record's location may go out now; records
  // the claim when it may.
  bool claim_report_slot(const CrashRecord& record);

  // Return at once, true when a report was handed to a detached thread
  // ("handled-failure", "state-breach") that sends it.
  bool capture_handled_error(HandledFailureKind kind, std::string_view code);
  bool report_state_breach(std::string_view transition);

  // The body {"api_key", "batch": [event]} of one "$exception" event with
  // these properties and then the common properties they lack; none without
  // a project key or random bytes.
  std::optional<std::string> report_body(platform::json::Object properties);
  // Posts through the sender to the batch endpoint; false without a body.
  bool send(const std::optional<std::string>& body);

  const CrashReporterOptions& options() const { return options_; }

 private:
  explicit CrashReporter(CrashReporterOptions options) : options_(std::move(options)) {}
  std::expected<void, std::string> save_consent(ConsentState consent);
  bool send_detached(std::optional<std::string> body, const char* thread_name);

  CrashReporterOptions options_;
  std::optional<std::string> project_key_;
  platform::json::Object common_properties_;
  bool consent_first_ = false;
  std::mutex sent_lock_;
  std::mutex breach_lock_;
  std::vector<std::string> state_breach_keys_;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> consent_unset_{true};
  std::atomic<bool> save_failed_{false};
};

// One entry of "$exception_list": {"type", "value", "mechanism": {"type": "generic", "handled"}}.
platform::json::Object crash_exception(std::string type, std::string value, bool handled);
// The keys every report has after its exception keys: "$process_person_profile"
// false, "$geoip_disable" true, "release" "korvell-desktop@<release>",
// "environment" "production", "os" "linux".
void append_fixed_run(platform::json::Object& properties, std::string_view release);
// Adds to the event's "properties" every common property it lacks, in the
// common properties' order.
void merge_common_properties(platform::json::Object& event, const platform::json::Object& common);

// The process's reporter, built once; until then every report is dropped,
// the status is none and the switch does nothing.
void init_crash_reporter(CrashReporterOptions options);
std::shared_ptr<CrashReporter> process_crash_reporter();
std::optional<CrashReportingStatus> crash_reporting_status();
void set_crash_reporting_consent(bool granted);
void capture_handled_error(HandledFailureKind kind, std::string_view code);
void report_state_breach(std::string_view transition);

}  // namespace korvell::desktop_runtime
