// What an analytics event looks like on the wire: its name, its own
// properties (enumerations, flags, buckets and short identifiers, never user
// data), the coarse buckets of counts and durations, and the common
// properties every event carries. The queued object is
//   {"event", "distinct_id", "uuid", "properties"[, "timestamp"]}
// with properties in the order: common properties, "$session_id",
// "source": "desktop", "$groups" (signed in with a workspace group), the
// event's own, "duration_ms", extras, "actor_kind".
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_runtime/telemetry/telemetry_context.hpp"
#include "platform/json/value.hpp"

namespace korvell::desktop_runtime {

// How the client throttles an event kind.
enum class EventThrottle { none, run_observed, keyed_once, lane_state, storage_daily };

// The measured remote operations, with their ("operation", "stage").
enum class RunOperation { quote, admission, watch, group_preview, group_admission, group_watch, sync_pull, sync_apply };
std::string_view run_operation_name(RunOperation operation);
std::string_view run_operation_stage(RunOperation operation);

// The outcomes of a measured operation, in code order.
enum class RunOutcome : std::uint8_t {
  succeeded,
  optional_unavailable,
  forbidden,
  approval_required,
  unavailable,
  rejected,
  revoked,
  update_required,
  unknown_outcome,
  failed,
  stopped,
  needs_review,
  partial,
};
std::string_view run_outcome_name(RunOutcome outcome);
// Outcomes other than succeeded, optional_unavailable and stopped.
bool run_outcome_is_error(RunOutcome outcome);

struct TelemetryEvent {
  std::string name;
  platform::json::Object properties;                 // the event's own, in catalogue order
  std::optional<std::chrono::nanoseconds> duration;  // adds "duration_ms"
  bool actor = false;                                // adds "actor_kind"
  EventThrottle throttle = EventThrottle::none;
  std::string throttle_key;   // keyed_once: the key; run_observed: the operation; lane_state: the state
  std::string throttle_lane;  // lane_state: the lane
  bool run_succeeded = false;
  // "agent_tool_call" only: sent as "$mcp_tool_call".
  std::optional<std::uint64_t> tool_started_unix_ms;
  std::optional<std::array<std::uint8_t, 16>> tool_session;
  std::optional<std::uint64_t> user_mcp_hash;
};

std::string count_bucket(std::uint64_t n);
std::string duration_bucket(std::uint64_t whole_seconds);
std::uint64_t rounded_duration_ms(std::chrono::nanoseconds duration);
std::string flag_text(bool value);

platform::json::Object common_properties(const TelemetryContext& context, std::string_view channel);

// The catalogue's events used by the runtime itself; other callers build
// their event with `telemetry_event` and the catalogue's properties.
TelemetryEvent telemetry_event(std::string name, platform::json::Object properties = {});
TelemetryEvent app_started_event(std::chrono::nanoseconds launch_duration);
TelemetryEvent star_prompt_shown_event();
TelemetryEvent star_clicked_event(std::string_view surface);
TelemetryEvent sign_in_completed_event();
TelemetryEvent sync_failed_event(std::string_view sync_class);
TelemetryEvent sync_apply_failed_event(std::string_view cause);
TelemetryEvent sync_change_skipped_event(std::string_view reason);
TelemetryEvent desktop_state_entered_event(std::string_view machine, std::string_view from, std::string_view to,
                                           std::string_view reason);
TelemetryEvent desktop_storage_daily_event(std::string_view outbox_age, platform::json::Object numbers);
TelemetryEvent desktop_run_observed_event(RunOperation operation, RunOutcome outcome,
                                          std::optional<std::string> code = std::nullopt);
TelemetryEvent agent_tool_call_event(std::string_view tool, std::optional<std::string_view> error_class,
                                     std::chrono::nanoseconds duration, std::uint64_t started_unix_ms,
                                     std::array<std::uint8_t, 16> session, std::optional<std::uint64_t> user_mcp_hash);
// Whether the name is one of the events that also get "actor_kind" / "duration_ms".
bool event_gets_actor_kind(std::string_view name);

// ISO 8601 in UTC with milliseconds ("2024-01-02T03:04:05.678Z").
std::string format_utc_ms_iso8601(std::uint64_t unix_ms);

}  // namespace korvell::desktop_runtime
