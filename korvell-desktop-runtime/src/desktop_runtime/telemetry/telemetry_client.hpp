// The process's analytics client. It decides whether an event may be
// recorded at all, throttles frequent events, builds the event object and
// keeps it on a bounded queue that the thread "telemetry" sends in batches
// of at most 20 to the analytics service's "/batch/" endpoint.
//
// Consent gate: nothing is recorded or sent without a project key, after a
// failed save of "telemetry.json", while the served analytics mode is 5, or
// when consent is denied; with consent unset only for a linked account or a
// device outside the "eu" privacy region. A damaged consent file reads as
// denied. Analytics leave the device only through this gate.
//
// "telemetry.json" (compact, members in this order):
//   {"consent":"unset"|"granted"|"denied","analytics_id":<uuid text|null>
//    [,"linked":<account id>][,"version":<running version>]}
//
// Thread-safe: one mutex guards all mutable state; no network or log work
// runs under it (saves of "telemetry.json" do).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "desktop_runtime/settings/time_and_random.hpp"
#include "desktop_runtime/telemetry/telemetry_context.hpp"
#include "desktop_runtime/telemetry/telemetry_events.hpp"
#include "desktop_runtime/telemetry/telemetry_ids.hpp"
#include "desktop_runtime/telemetry/trace_export.hpp"
#include "platform/json/value.hpp"

namespace korvell::desktop_runtime {

enum class ConsentState : std::uint8_t { unset = 0, granted = 1, denied = 2 };
std::string_view consent_name(ConsentState consent);

inline constexpr std::string_view kTelemetryFile = "telemetry.json";
inline constexpr std::string_view kTelemetryLogFile = "telemetry-log.jsonl";
inline constexpr std::string_view kTelemetryOldLogFile = "telemetry-log.old.jsonl";
inline constexpr std::string_view kBatchPath = "/batch/";
inline constexpr std::string_view kTelemetryNotStarted = "telemetry not started";
inline constexpr std::size_t kMaxQueuedEvents = 100;
inline constexpr std::uint64_t kMaxQueuedWeight = 65536;
inline constexpr std::size_t kMaxEventBytes = 1024;
inline constexpr std::size_t kBatchSize = 20;
inline constexpr std::uint8_t kServedModeOff = 5;

struct SavedTelemetry {
  ConsentState consent = ConsentState::unset;
  std::optional<std::string> analytics_id;
  std::optional<std::string> linked;
  std::optional<std::string> version;
};
// None when the text is damaged (it then reads as denied).
std::optional<SavedTelemetry> parse_saved_telemetry(std::string_view text);
std::string saved_telemetry_text(const SavedTelemetry& saved);
// Trimmed; 1-64 of letters, digits, "_" and "-".
std::optional<std::string> checked_account_id(std::string_view text);

struct TelemetryOptions {
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> project_key;
  std::string service_url;  // the analytics service, e.g. "https://host"
  TelemetryContext context;
  std::string channel = "stable";  // "stable", "beta" or "dev"
  // Posts a batch body to a URL; true on a 2xx answer.
  std::function<bool(std::string_view url, std::string_view body)> transport;
  // Exports an encoded trace request; absent: spans are not traced.
  std::function<bool(const std::string& request)> trace_sink;
  WallClock wall = system_wall_clock();
  MonotonicClock monotonic = system_monotonic_clock();
  RandomSource random = system_random_source();
};

struct TelemetryStatus {
  bool project_key_present = false;
  bool sending_enabled = false;
  bool account_linked = false;
  bool consent_prompt_needed = false;
  bool save_failed = false;
};

enum class ActorKind { user, agent, bot };
// The actor kind of events recorded by this thread (the tool dispatcher
// sets it for the duration of a tool call).
void set_thread_actor_kind(ActorKind kind);

class TelemetryClient {
 public:
  // Reads "telemetry.json" from the data folder.
  static std::shared_ptr<TelemetryClient> create(TelemetryOptions options);

  void track(const TelemetryEvent& event, std::optional<std::uint64_t> generation = std::nullopt,
             std::optional<FinishedSpan> span = std::nullopt);
  std::expected<void, std::string> set_consent(bool granted);
  std::expected<void, std::string> reset_analytics_id();
  TelemetryStatus status();
  void link_account(std::optional<std::string_view> account_id);
  void set_workspace_group(std::optional<std::pair<std::string, std::string>> group);
  // The served analytics mode; 5 turns analytics off and discards the queue.
  void set_served_mode(std::uint8_t mode);
  // Holds back "app_started" while consent is pending; sent once allowed.
  void set_pending_app_started(std::chrono::nanoseconds duration);
  void send_pending_app_started();

  TraceSpan start_span(RunOperation operation);
  void track_timed(const TraceSpan& span, RunOutcome outcome);

  // Sender: waits until 20 events are queued or `max_wait` passed.
  void wait_for_batch(std::chrono::milliseconds max_wait);
  // One sending step: expire, gate, take a batch, trace, log, post.
  void send_one_batch();

  // For inspection.
  std::vector<platform::json::Value> queued_events();
  ConsentState consent();
  std::optional<std::string> analytics_id();

 private:
  explicit TelemetryClient(TelemetryOptions options) : options_(std::move(options)) {}

  struct Queued {
    platform::json::Value event;
    std::chrono::steady_clock::time_point enqueued_at;
    std::optional<FinishedSpan> span;
    std::uint64_t weight = 0;
  };

  bool may_record_locked() const;
  bool throttle_locked(const TelemetryEvent& event, bool& scoped);
  std::optional<std::string> ensure_analytics_id_locked();
  std::optional<platform::json::Value> build_event_locked(const TelemetryEvent& event);
  bool enqueue_locked(platform::json::Value event, std::optional<FinishedSpan> span);
  void discard_queued_locked();
  std::expected<void, std::string> save_locked(ConsentState consent, const std::optional<std::string>& id,
                                               const std::optional<std::string>& linked);
  void save_linked_account_locked(std::optional<std::string> account, bool regenerate);
  void append_log(const std::vector<platform::json::Value>& events);

  TelemetryOptions options_;
  std::mutex mutex_;
  std::condition_variable queue_ready_;
  std::deque<Queued> queue_;
  std::uint64_t queued_weight_ = 0;
  std::vector<std::pair<std::string, std::string>> seen_keys_;
  std::vector<std::tuple<std::string, std::string, std::string>> seen_scoped_keys_;
  std::vector<std::pair<std::string, std::string>> lane_entries_;
  std::vector<std::pair<std::string, int>> run_success_counters_;
  std::vector<std::tuple<std::string, std::string, std::chrono::steady_clock::time_point>> run_failure_window_;
  std::optional<std::chrono::steady_clock::time_point> last_storage_report_;
  std::optional<std::string> analytics_id_;
  std::optional<std::string> linked_id_;
  std::optional<std::string> previous_version_;
  std::optional<std::string> account_id_;
  std::optional<std::pair<std::string, std::string>> workspace_group_;
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> session_;
  std::optional<std::chrono::nanoseconds> pending_start_duration_;
  std::uint64_t identity_generation_ = 0;
  std::uint64_t queue_generation_ = 0;
  bool version_changed_ = false;
  bool first_launch_ = false;
  bool save_failed_ = false;
  ConsentState consent_ = ConsentState::unset;
  std::uint8_t served_mode_ = 6;
};

// Starts the thread "telemetry" draining the client (never joined).
void start_telemetry_sender(std::shared_ptr<TelemetryClient> client);

// The process-wide client, started once; until then everything is a no-op
// and the consent operations fail with "telemetry not started".
void start_telemetry(TelemetryOptions options);
std::shared_ptr<TelemetryClient> process_telemetry();
void track_event(const TelemetryEvent& event);
std::expected<void, std::string> set_telemetry_consent(bool granted);
TraceSpan start_trace_span(RunOperation operation);
void track_timed_event(const TraceSpan& span, RunOutcome outcome);

// "forbidden", "key_paused", "workspace_mismatch", "rate_policy_missing"
// unchanged; anything else "other".
std::string_view telemetry_reason_label(std::string_view reason);

}  // namespace korvell::desktop_runtime
