#include "storage/database/usage_events.hpp"

namespace korvell::storage {

namespace {
UsageReporter& reporter() {
  static UsageReporter instance;
  return instance;
}
}  // namespace

void install_usage_reporter(UsageReporter r) { reporter() = std::move(r); }

void track_usage_event(const UsageEvent& event) {
  if (reporter().track_event) reporter().track_event(event);
}

void capture_handled_error(std::string_view label) {
  if (reporter().capture_handled_error) reporter().capture_handled_error(label);
}

}  // namespace korvell::storage
