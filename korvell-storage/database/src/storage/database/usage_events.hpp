// The usage events and handled-error reports that storage code sends. The
// telemetry client of the application installs the reporter once; until it
// does, and while usage events are switched off for the process, nothing is
// sent.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::storage {

struct UsageEvent {
  std::string name;
  std::vector<std::pair<std::string, std::string>> properties;
};

struct UsageReporter {
  std::function<void(const UsageEvent&)> track_event;
  // Keyed by the label; the reporter applies consent and the daily cap.
  std::function<void(std::string_view label)> capture_handled_error;
};

// REQUIRES: called at start-up, not concurrently with reports.
void install_usage_reporter(UsageReporter reporter);
void track_usage_event(const UsageEvent& event);
void capture_handled_error(std::string_view label);

}  // namespace korvell::storage
