// How long each holder of the workspace store lock held it, kept in process
// memory only: per label (the kind of work; "other" without one) up to 4,096
// durations in the order recorded, and a separate list of up to 4,096 slow
// operations (over 250 ms) with the notes their thread added. Nothing is
// evicted once a list is full; later entries are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::desktop_runtime {

inline constexpr std::size_t kMaxTimingSamples = 4096;
inline constexpr std::size_t kMaxSlowOperations = 4096;
inline constexpr std::size_t kMaxTimingNotes = 16;
inline constexpr double kSlowOperationMs = 250.0;

using TimingNote = std::pair<std::string_view, std::uint64_t>;

struct SlowOperation {
  std::string_view label;
  double duration_ms = 0;
  std::vector<TimingNote> notes;
};

// The thread's label and notes.
std::optional<std::string_view> current_timing_label();
void add_timing_note(std::string_view name, std::uint64_t count);

// While alive, the thread's label is `label` unless it already had one.
class TimingLabelScope {
 public:
  explicit TimingLabelScope(std::string_view label);
  ~TimingLabelScope();
  TimingLabelScope(const TimingLabelScope&) = delete;
  TimingLabelScope& operator=(const TimingLabelScope&) = delete;

 private:
  std::optional<std::string_view> previous_;
};

// Takes the thread's notes and records the duration; never fails.
void record_command_timing(std::string_view label, std::chrono::nanoseconds elapsed);

// Copies of the process-wide tables (nothing in the program reads them; the
// diagnostics and tests may).
std::map<std::string_view, std::vector<double>> command_timings();
std::vector<SlowOperation> slow_operations();

}  // namespace korvell::desktop_runtime
