#include <gtest/gtest.h>

#include <thread>

#include "desktop_runtime/table/command_timing.hpp"

namespace korvell::desktop_runtime {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

std::size_t samples_of(std::string_view label) {
  auto all = command_timings();
  auto it = all.find(label);
  return it == all.end() ? 0 : it->second.size();
}

// Each case runs on a thread of its own, so labels and notes start empty.
template <typename F>
void on_fresh_thread(F f) {
  std::thread(f).join();
}

TEST(CommandTiming, LabelScopesKeepTheOutermostLabel) {
  on_fresh_thread([] {
    EXPECT_FALSE(current_timing_label());
    {
      TimingLabelScope outer("local_edit");
      {
        TimingLabelScope inner("push");
        EXPECT_EQ(current_timing_label(), "local_edit");
      }
      EXPECT_EQ(current_timing_label(), "local_edit");
    }
    EXPECT_FALSE(current_timing_label());
  });
}

TEST(CommandTiming, SlowThresholdIsStrictAndNotesGoWithTheirOperation) {
  on_fresh_thread([] {
    auto slow_before = slow_operations().size();
    auto samples_before = samples_of("timing_test_slow");
    add_timing_note("fast_note", 1);
    record_command_timing("timing_test_slow", milliseconds(250));  // a sample, not slow; the note is dropped
    EXPECT_EQ(samples_of("timing_test_slow"), samples_before + 1);
    EXPECT_EQ(slow_operations().size(), slow_before);
    for (int i = 0; i < 17; ++i) add_timing_note("ops", static_cast<std::uint64_t>(i));
    record_command_timing("timing_test_slow", milliseconds(250) + microseconds(1));
    auto slow = slow_operations();
    ASSERT_EQ(slow.size(), slow_before + 1);
    const auto& last = slow.back();
    EXPECT_EQ(last.label, "timing_test_slow");
    ASSERT_EQ(last.notes.size(), kMaxTimingNotes);
    EXPECT_EQ(last.notes.front(), (TimingNote{"ops", 0}));
    EXPECT_EQ(last.notes.back(), (TimingNote{"ops", 15}));
    EXPECT_NEAR(last.duration_ms, 250.001, 1e-9);
  });
}

TEST(CommandTiming, ALabelKeepsItsFirstSamples) {
  on_fresh_thread([] {
    for (std::size_t i = 0; i < kMaxTimingSamples + 1; ++i) record_command_timing("timing_test_cap", nanoseconds(i));
    auto all = command_timings();
    const auto& list = all.at("timing_test_cap");
    ASSERT_EQ(list.size(), kMaxTimingSamples);
    EXPECT_EQ(list.back(), static_cast<double>(kMaxTimingSamples - 1) / 1e6);
    EXPECT_EQ(samples_of("timing_test_other_label"), 0u);
  });
}

}  // namespace
}  // namespace korvell::desktop_runtime
