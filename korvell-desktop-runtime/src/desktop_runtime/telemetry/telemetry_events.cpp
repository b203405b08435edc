#include "desktop_runtime/telemetry/telemetry_events.hpp"

#include <fmt/format.h>

#include <array>

namespace korvell::desktop_runtime {
namespace {

constexpr std::uint64_t kMaxDurationMs = 86'400'000;

constexpr std::array<std::string_view, 6> kActorEvents{"table_created", "import_finished", "field_created",
                                                       "rows_added",    "export_finished", "version_restored"};

std::pair<int, unsigned> civil_from_days(std::int64_t z, unsigned& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), m};
}

}  // namespace

std::string_view run_operation_name(RunOperation operation) {
  switch (operation) {
    case RunOperation::quote:
      return "list_import";
    case RunOperation::admission:
    case RunOperation::watch:
      return "column_run";
    case RunOperation::group_preview:
    case RunOperation::group_admission:
    case RunOperation::group_watch:
      return "table_run";
    case RunOperation::sync_pull:
    case RunOperation::sync_apply:
      return "sync";
  }
  return "";
}

std::string_view run_operation_stage(RunOperation operation) {
  switch (operation) {
    case RunOperation::quote:
      return "quote";
    case RunOperation::admission:
      return "admission";
    case RunOperation::watch:
      return "watch";
    case RunOperation::group_preview:
      return "group_preview";
    case RunOperation::group_admission:
      return "group_admission";
    case RunOperation::group_watch:
      return "group_watch";
    case RunOperation::sync_pull:
      return "sync_pull";
    case RunOperation::sync_apply:
      return "sync_apply";
  }
  return "";
}

std::string_view run_outcome_name(RunOutcome outcome) {
  static constexpr std::array<std::string_view, 13> kNames{"succeeded",       "optional_unavailable",
                                                           "forbidden",       "approval_required",
                                                           "unavailable",     "rejected",
                                                           "revoked",         "update_required",
                                                           "unknown_outcome", "failed",
                                                           "stopped",         "needs_review",
                                                           "partial"};
  return kNames[static_cast<std::size_t>(outcome)];
}

bool run_outcome_is_error(RunOutcome outcome) {
  return outcome != RunOutcome::succeeded && outcome != RunOutcome::optional_unavailable &&
         outcome != RunOutcome::stopped;
}

std::string count_bucket(std::uint64_t n) {
  if (n == 0) return "0";
  if (n <= 10) return "1-10";
  if (n <= 100) return "11-100";
  if (n <= 1000) return "101-1k";
  if (n <= 10000) return "1k-10k";
  if (n <= 100000) return "10k-100k";
  return "100k+";
}

std::string duration_bucket(std::uint64_t s) {
  if (s == 0) return "<1s";
  if (s < 10) return "1-10s";
  if (s < 60) return "10-60s";
  if (s < 600) return "1-10m";
  return "10m+";
}

std::uint64_t rounded_duration_ms(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return 0;
  auto ms = static_cast<std::uint64_t>(duration.count() / 1'000'000);
  if (ms >= kMaxDurationMs) return kMaxDurationMs;
  return std::min<std::uint64_t>((ms + 5) / 10 * 10, kMaxDurationMs);
}

std::string flag_text(bool value) { return value ? "true" : "false"; }

platform::json::Object common_properties(const TelemetryContext& context, std::string_view channel) {
  platform::json::Object p;
  p.set("$os", std::string(kTelemetryOs));
  if (context.os_version) p.set("$os_version", *context.os_version);
  p.set("$lib", "korvell-desktop");
  if (context.app_version) {
    p.set("$lib_version", *context.app_version);
    p.set("app_version", *context.app_version);
  }
  p.set("channel", std::string(channel));
  p.set("arch", std::string(kTelemetryArch));
  std::string os_part = context.os_version ? " " + *context.os_version : "";
  p.set("$raw_user_agent", fmt::format("Korvell/{} ({}{}; {})", context.app_version.value_or("dev"), kTelemetryOs,
                                       os_part, kTelemetryArch));
  p.set("environment", channel == "dev" ? "dev" : "prod");
  if (context.timezone) p.set("$timezone", *context.timezone);
  if (context.locale) p.set("$locale", *context.locale);
  p.set("region", std::string(privacy_region_name(context.region)));
  p.set("$geoip_disable", true);
  return p;
}

bool event_gets_actor_kind(std::string_view name) {
  return std::find(kActorEvents.begin(), kActorEvents.end(), name) != kActorEvents.end();
}

TelemetryEvent telemetry_event(std::string name, platform::json::Object properties) {
  TelemetryEvent e;
  e.actor = event_gets_actor_kind(name);
  e.name = std::move(name);
  e.properties = std::move(properties);
  return e;
}

TelemetryEvent app_started_event(std::chrono::nanoseconds launch_duration) {
  auto e = telemetry_event("app_started");
  auto seconds = launch_duration.count() <= 0 ? 0 : static_cast<std::uint64_t>(launch_duration.count() / 1'000'000'000);
  e.properties.set("duration", duration_bucket(seconds));
  e.duration = launch_duration;
  return e;
}

TelemetryEvent star_prompt_shown_event() { return telemetry_event("star_prompt_shown"); }

TelemetryEvent star_clicked_event(std::string_view surface) {
  return telemetry_event("star_clicked", {{"surface", std::string(surface)}});
}

TelemetryEvent sign_in_completed_event() { return telemetry_event("sign_in_completed"); }

namespace {
TelemetryEvent keyed(std::string name, std::string_view member, std::string_view key) {
  auto e = telemetry_event(std::move(name), {{std::string(member), std::string(key)}});
  e.throttle = EventThrottle::keyed_once;
  e.throttle_key = std::string(key);
  return e;
}
}  // namespace

TelemetryEvent sync_failed_event(std::string_view sync_class) { return keyed("sync_failed", "class", sync_class); }
TelemetryEvent sync_apply_failed_event(std::string_view cause) { return keyed("sync_apply_failed", "cause", cause); }
TelemetryEvent sync_change_skipped_event(std::string_view reason) {
  return keyed("sync_change_skipped", "reason", reason);
}

TelemetryEvent desktop_state_entered_event(std::string_view machine, std::string_view from, std::string_view to,
                                           std::string_view reason) {
  auto e = telemetry_event("desktop_state_entered", {{"machine", std::string(machine)},
                                                     {"from", std::string(from)},
                                                     {"to", std::string(to)},
                                                     {"reason", std::string(reason)}});
  e.throttle = EventThrottle::lane_state;
  e.throttle_lane = std::string(machine);
  e.throttle_key = std::string(to);
  return e;
}

TelemetryEvent desktop_storage_daily_event(std::string_view outbox_age, platform::json::Object numbers) {
  auto e = telemetry_event("desktop_storage_daily", {{"outbox_age", std::string(outbox_age)}});
  for (auto& [name, value] : numbers) e.properties.set(name, value);
  e.throttle = EventThrottle::storage_daily;
  return e;
}

TelemetryEvent desktop_run_observed_event(RunOperation operation, RunOutcome outcome, std::optional<std::string> code) {
  auto e = telemetry_event("desktop_run_observed", {{"operation", std::string(run_operation_name(operation))},
                                                    {"stage", std::string(run_operation_stage(operation))},
                                                    {"outcome", std::string(run_outcome_name(outcome))}});
  if (run_outcome_is_error(outcome)) e.properties.set("error_class", std::string(run_outcome_name(outcome)));
  if (code) e.properties.set("code", *code);
  e.throttle = EventThrottle::run_observed;
  e.throttle_key = std::string(run_operation_name(operation));
  e.throttle_lane = std::string(run_outcome_name(outcome));
  e.run_succeeded = outcome == RunOutcome::succeeded;
  return e;
}

TelemetryEvent agent_tool_call_event(std::string_view tool, std::optional<std::string_view> error_class,
                                     std::chrono::nanoseconds duration, std::uint64_t started_unix_ms,
                                     std::array<std::uint8_t, 16> session, std::optional<std::uint64_t> user_mcp_hash) {
  auto e = telemetry_event("agent_tool_call", {{"tool", std::string(tool)}});
  if (error_class) e.properties.set("error_class", std::string(*error_class));
  e.tool_started_unix_ms = started_unix_ms;
  e.tool_session = session;
  e.user_mcp_hash = user_mcp_hash;
  e.duration = duration;
  return e;
}

std::string format_utc_ms_iso8601(std::uint64_t unix_ms) {
  auto days = static_cast<std::int64_t>(unix_ms / 86'400'000);
  std::uint64_t in_day = unix_ms % 86'400'000;
  unsigned day = 0;
  auto [year, month] = civil_from_days(days, day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", year, month, day, in_day / 3'600'000,
                     in_day / 60'000 % 60, in_day / 1000 % 60, in_day % 1000);
}

}  // namespace korvell::desktop_runtime
