#include "desktop_runtime/table/command_timing.hpp"

#include <mutex>

namespace korvell::desktop_runtime {

namespace {

thread_local std::optional<std::string_view> thread_label;
thread_local std::vector<TimingNote> thread_notes;

struct Timings {
  std::mutex mutex;
  std::map<std::string_view, std::vector<double>> samples;  // ordered by the label's bytes
};
struct SlowList {
  std::mutex mutex;
  std::vector<SlowOperation> operations;
};

Timings& timings() {
  static Timings t;
  return t;
}
SlowList& slow_list() {
  static SlowList s;
  return s;
}

}  // namespace

std::optional<std::string_view> current_timing_label() { return thread_label; }

void add_timing_note(std::string_view name, std::uint64_t count) {
  if (thread_notes.size() < kMaxTimingNotes) thread_notes.emplace_back(name, count);
}

TimingLabelScope::TimingLabelScope(std::string_view label) : previous_(thread_label) {
  if (!thread_label) thread_label = label;
}

TimingLabelScope::~TimingLabelScope() { thread_label = previous_; }

void record_command_timing(std::string_view label, std::chrono::nanoseconds elapsed) {
  std::vector<TimingNote> notes = std::exchange(thread_notes, {});
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto nanos = elapsed - seconds;
  double ms = (static_cast<double>(seconds.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
  try {
    std::lock_guard lock(timings().mutex);
    auto& list = timings().samples[label];
    if (list.size() < kMaxTimingSamples) list.push_back(ms);
  } catch (...) {
    // A failed update of the table is skipped; the slow list still gets its record.
  }
  if (ms <= kSlowOperationMs) return;
  try {
    std::lock_guard lock(slow_list().mutex);
    auto& list = slow_list().operations;
    if (list.size() < kMaxSlowOperations) list.push_back(SlowOperation{label, ms, std::move(notes)});
  } catch (...) {
  }
}

std::map<std::string_view, std::vector<double>> command_timings() {
  std::lock_guard lock(timings().mutex);
  return timings().samples;
}

std::vector<SlowOperation> slow_operations() {
  std::lock_guard lock(slow_list().mutex);
  return slow_list().operations;
}

}  // namespace korvell::desktop_runtime
