// Trace spans of long remote operations and their export to the analytics
// service's trace intake as an OTLP ExportTraceServiceRequest in protobuf:
// one ResourceSpans (resource attribute "service.name" = "korvell-desktop"),
// one ScopeSpans (scope "korvell.desktop.runs"), one Span per finished span
// (trace and span id, flags 1, name = the operation's stage, kind INTERNAL,
// start and end times, attribute "korvell.outcome", status code OK for
// succeeded, UNSET for optional_unavailable, revoked and stopped, else ERROR).
// Fields at their protobuf default are not written.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_runtime/net/service_http_client.hpp"
#include "desktop_runtime/telemetry/telemetry_events.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kTracePath = "/i/v1/traces";
inline constexpr std::size_t kTraceResponseMaxBytes = 65536;

struct TraceSpan {
  enum class State { inactive, untraced, traced };
  RunOperation operation = RunOperation::sync_pull;
  State state = State::inactive;
  std::uint64_t generation = 0;
  std::array<std::uint8_t, 16> trace_id{};
  std::array<std::uint8_t, 8> span_id{};
  std::uint64_t start_unix_nanos = 0;
  std::chrono::steady_clock::time_point started_at{};
};

struct FinishedSpan {
  std::array<std::uint8_t, 16> trace_id{};
  std::array<std::uint8_t, 8> span_id{};
  std::uint64_t start_unix_nanos = 0;
  std::uint64_t end_unix_nanos = 0;
  RunOperation operation = RunOperation::sync_pull;
  RunOutcome outcome = RunOutcome::succeeded;
};

std::string encode_trace_export(const std::vector<FinishedSpan>& spans);
// True for an empty body, or one whose partial_success rejects no span.
bool trace_response_accepted(std::string_view body);
// Posts the request to <service>/i/v1/traces with the project key as bearer.
bool export_traces(const ServiceHttpClient& http, std::string_view service_url, std::string_view project_key,
                   const std::string& request);

}  // namespace korvell::desktop_runtime
