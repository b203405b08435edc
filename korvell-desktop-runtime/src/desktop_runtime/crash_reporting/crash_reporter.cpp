#include "desktop_runtime/crash_reporting/crash_reporter.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/settings/small_json_file.hpp"
#include "desktop_runtime/telemetry/telemetry_events.hpp"
#include "desktop_runtime/telemetry/telemetry_ids.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/write.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

constexpr std::size_t kProjectKeyChars = 44;
constexpr std::size_t kSmallFileCap = 64 * 1024;
constexpr std::uint64_t kSecondsPerDay = 86'400;

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

ConsentState read_consent(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return ConsentState::unset;
  auto path = *data_dir / kCrashConsentFile;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return ConsentState::unset;
  auto text = platform::files::read_text_file(path, kSmallFileCap);
  if (!text) return ConsentState::denied;
  return parse_crash_consent(*text).value_or(ConsentState::denied);
}

bool start_detached(const char* name, std::function<void()> body) {
  try {
    std::thread([name, body = std::move(body)] {
      pthread_setname_np(pthread_self(), name);
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // no thread: the report is lost, as a failed send would be
  }
}

}  // namespace

std::optional<std::string> checked_project_key(std::string_view configured) {
  if (configured.size() != kProjectKeyChars) return std::nullopt;
  for (char c : configured) {
    if (!ascii_alnum(c)) return std::nullopt;
  }
  return std::string(kProjectKeyPrefix) + std::string(configured);
}

std::string_view handled_failure_name(HandledFailureKind kind) {
  switch (kind) {
    case HandledFailureKind::store_open:
      return "store_open";
    case HandledFailureKind::update_apply:
      return "update_apply";
    case HandledFailureKind::agent_install:
      return "agent_install";
  }
  return "store_open";
}

std::string handled_failure_code(std::string_view code) {
  if (code.empty() || code.size() > 64) return "other";
  for (char c : code) {
    if (!ascii_alnum(c) && c != ' ' && c != '-' && c != '_') return "other";
  }
  return std::string(code);
}

Object crash_exception(std::string type, std::string value, bool handled) {
  return Object{{"type", std::move(type)},
                {"value", std::move(value)},
                {"mechanism", Object{{"type", "generic"}, {"handled", handled}}}};
}

void append_fixed_run(Object& properties, std::string_view release) {
  properties.set("$process_person_profile", false);
  properties.set("$geoip_disable", true);
  properties.set("release", "korvell-desktop@" + std::string(release));
  properties.set("environment", "production");
  properties.set("os", std::string(kCrashOs));
}

void merge_common_properties(Object& event, const Object& common) {
  Value* properties = event.find("properties");
  if (properties == nullptr || !properties->is_object()) return;
  for (const auto& [name, value] : common) {
    if (!properties->as_object().contains(name)) properties->as_object().set(name, value);
  }
}

std::shared_ptr<CrashReporter> CrashReporter::create(CrashReporterOptions options) {
  std::shared_ptr<CrashReporter> reporter(new CrashReporter(std::move(options)));
  auto& r = *reporter;
  ConsentState consent = read_consent(r.options_.data_dir);
  r.consent_first_ = r.options_.context.region == PrivacyRegion::eu;
  r.project_key_ = checked_project_key(r.options_.configured_project_key);
  bool enabled =
      r.project_key_ && (r.consent_first_ ? consent == ConsentState::granted : consent != ConsentState::denied);
  r.enabled_.store(enabled);
  r.consent_unset_.store(consent == ConsentState::unset);
  r.common_properties_ = common_properties(r.options_.context, r.options_.channel);
  return reporter;
}

std::optional<CrashReportingStatus> CrashReporter::status() const {
  if (!project_key_) return std::nullopt;
  return CrashReportingStatus{enabled_.load(), consent_first_ && consent_unset_.load(), save_failed_.load()};
}

std::expected<void, std::string> CrashReporter::save_consent(ConsentState consent) {
  if (!options_.data_dir) return std::unexpected(std::string(kNoAppDataDir));
  return write_small_file(*options_.data_dir / kCrashConsentFile, crash_consent_text(consent));
}

void CrashReporter::set_consent(bool granted) {
  if (!granted) {
    enabled_.store(false);
    consent_unset_.store(false);
    save_failed_.store(!save_consent(ConsentState::denied));
    return;
  }
  if (!project_key_) return;
  bool saved = save_consent(ConsentState::granted).has_value();
  save_failed_.store(!saved);
  if (!saved) {
    enabled_.store(false);
    return;
  }
  consent_unset_.store(false);
  enabled_.store(true);
}

bool CrashReporter::claim_report_slot(const CrashRecord& record) {
  std::lock_guard guard(sent_lock_);
  if (!options_.data_dir) return false;
  const auto path = *options_.data_dir / kSentTodayFile;
  const std::uint64_t today = record.unix_time / kSecondsPerDay;
  std::optional<SentToday> sent;
  if (auto text = platform::files::read_text_file(path, kSmallFileCap)) sent = parse_sent_today(*text);
  if (sent && sent->day == today && sent->release == record.release) {
    if (sent->locations.size() >= kMaxReportsPerDay) return false;
    for (const auto& location : sent->locations) {
      if (location == record.location) return false;
    }
    sent->locations.push_back(record.location);
  } else {
    sent = SentToday{today, record.release, {record.location}};
  }
  return write_small_file(path, sent_today_text(*sent)).has_value();
}

std::optional<std::string> CrashReporter::report_body(Object properties) {
  if (!project_key_) return std::nullopt;
  auto uuid = new_uuid_v4(options_.random);
  if (!uuid) return std::nullopt;
  Object event{{"event", "$exception"},
               {"distinct_id", std::string(kCrashDistinctId)},
               {"uuid", uuid_text(*uuid)},
               {"properties", std::move(properties)}};
  merge_common_properties(event, common_properties_);
  return platform::json::write(Value(Object{{"api_key", *project_key_}, {"batch", Array{Value(std::move(event))}}}));
}

bool CrashReporter::send(const std::optional<std::string>& body) {
  if (!body || !options_.sender) return false;
  return options_.sender(options_.service_url + std::string(kBatchPath), *body);
}

bool CrashReporter::send_detached(std::optional<std::string> body, const char* thread_name) {
  if (!body) return false;
  // The thread keeps only what it sends with, not the reporter.
  auto sender = options_.sender;
  auto url = options_.service_url + std::string(kBatchPath);
  return start_detached(thread_name, [sender, url, body = std::move(*body)] {
    if (sender) sender(url, body);
  });
}

bool CrashReporter::capture_handled_error(HandledFailureKind kind, std::string_view code) {
  if (!project_key_ || !enabled_.load()) return false;
  const std::string kind_name(handled_failure_name(kind));
  CrashRecord record{options_.release, std::string(kCrashOs), "desktop:handled:" + kind_name,
                     whole_seconds(options_.wall())};
  if (!claim_report_slot(record)) return false;
  const std::string sent_code = handled_failure_code(code);
  Object properties;
  properties.set("$exception_list",
                 Array{Value(crash_exception("HandledFailure", kind_name + ": " + sent_code, true))});
  properties.set("$exception_fingerprint", record.location);
  properties.set("$exception_level", "error");
  append_fixed_run(properties, options_.release);
  properties.set("failure", kind_name);
  properties.set("code", sent_code);
  return send_detached(report_body(std::move(properties)), "handled-failure");
}

bool CrashReporter::report_state_breach(std::string_view transition) {
  if (!project_key_ || !enabled_.load()) return false;
  const std::string machine = "column_run";
  const std::string fingerprint = "desktop:state:" + machine + ":" + std::string(transition);
  {
    std::lock_guard guard(breach_lock_);
    if (state_breach_keys_.size() >= kMaxStateBreaches) return false;
    for (const auto& key : state_breach_keys_) {
      if (key == fingerprint) return false;
    }
    state_breach_keys_.push_back(fingerprint);
  }
  Object properties;
  properties.set("$exception_list",
                 Array{Value(crash_exception("ImpossibleTransition", machine + ": " + std::string(transition), true))});
  properties.set("$exception_fingerprint", fingerprint);
  properties.set("$exception_level", "error");
  append_fixed_run(properties, options_.release);
  properties.set("machine", machine);
  properties.set("transition", std::string(transition));
  return send_detached(report_body(std::move(properties)), "state-breach");
}

namespace {
std::atomic<std::shared_ptr<CrashReporter>*> g_reporter{nullptr};
}  // namespace

void init_crash_reporter(CrashReporterOptions options) {
  static std::once_flag once;
  std::call_once(once, [&] {
    // Published once and never freed: the reporter lives as long as the process.
    g_reporter.store(new std::shared_ptr<CrashReporter>(CrashReporter::create(std::move(options))),
                     std::memory_order_release);
  });
}

std::shared_ptr<CrashReporter> process_crash_reporter() {
  auto* reporter = g_reporter.load(std::memory_order_acquire);
  return reporter ? *reporter : nullptr;
}

std::optional<CrashReportingStatus> crash_reporting_status() {
  auto reporter = process_crash_reporter();
  return reporter ? reporter->status() : std::nullopt;
}

void set_crash_reporting_consent(bool granted) {
  if (auto reporter = process_crash_reporter()) reporter->set_consent(granted);
}

void capture_handled_error(HandledFailureKind kind, std::string_view code) {
  if (auto reporter = process_crash_reporter()) reporter->capture_handled_error(kind, code);
}

void report_state_breach(std::string_view transition) {
  if (auto reporter = process_crash_reporter()) reporter->report_state_breach(transition);
}

}  // namespace korvell::desktop_runtime
