// Posting one crash report. The default sender posts the body as
// "application/json" from a thread "crash-report" with a fresh HTTP client
// (connection 2 s, whole request 5 s, no redirects) and waits for its answer
// at most 5 s in all; a late answer is dropped and the thread finishes on
// its own. Success is a 2xx status; nothing is retried or queued.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "desktop_runtime/net/service_http_client.hpp"

namespace korvell::desktop_runtime {

// (batch endpoint URL, body) -> whether the service accepted the body.
using ReportSender = std::function<bool(std::string_view url, std::string_view body)>;

inline constexpr std::chrono::milliseconds kReportWait{5000};

// `options.ca_file` only chooses the trusted roots; time-outs are the ones above.
ReportSender blocking_report_sender(HttpClientOptions options = {});

}  // namespace korvell::desktop_runtime
