#include <atomic>
#include <mutex>

#include "desktop_runtime/telemetry/telemetry_client.hpp"

namespace korvell::desktop_runtime {
namespace {

std::atomic<std::shared_ptr<TelemetryClient>*> g_client{nullptr};

}  // namespace

void start_telemetry(TelemetryOptions options) {
  static std::once_flag once;
  std::call_once(once, [&] {
    auto client = TelemetryClient::create(std::move(options));
    if (client->status().project_key_present) start_telemetry_sender(client);
    // Published once and never freed: the client lives as long as the process.
    g_client.store(new std::shared_ptr<TelemetryClient>(std::move(client)), std::memory_order_release);
  });
}

std::shared_ptr<TelemetryClient> process_telemetry() {
  auto* client = g_client.load(std::memory_order_acquire);
  return client ? *client : nullptr;
}

void track_event(const TelemetryEvent& event) {
  if (auto client = process_telemetry()) client->track(event);
}

std::expected<void, std::string> set_telemetry_consent(bool granted) {
  auto client = process_telemetry();
  if (!client) return std::unexpected(std::string(kTelemetryNotStarted));
  return client->set_consent(granted);
}

TraceSpan start_trace_span(RunOperation operation) {
  if (auto client = process_telemetry()) return client->start_span(operation);
  TraceSpan span;
  span.operation = operation;
  return span;
}

void track_timed_event(const TraceSpan& span, RunOutcome outcome) {
  if (auto client = process_telemetry()) client->track_timed(span, outcome);
}

std::string_view telemetry_reason_label(std::string_view reason) {
  for (std::string_view known : {"forbidden", "key_paused", "workspace_mismatch", "rate_policy_missing"}) {
    if (reason == known) return known;
  }
  return "other";
}

}  // namespace korvell::desktop_runtime
