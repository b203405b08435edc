// The clocks and the random source that the runtime reads, as values that
// tests can replace. The wall clock is the record model's clock, so a
// ScopedClockOverride reaches it too.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "model/attribution/clock.hpp"

namespace korvell::desktop_runtime {

using WallClock = std::function<model::ClockReading()>;
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;
// Fills the bytes from a cryptographic source; false when it failed (the
// bytes are then unusable).
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

WallClock system_wall_clock();
MonotonicClock system_monotonic_clock();
RandomSource system_random_source();

// Whole seconds since the Unix epoch; 0 before it.
std::uint64_t whole_seconds(const model::ClockReading& reading);
// Milliseconds since the Unix epoch; 0 before it, saturating.
std::uint64_t whole_milliseconds(const model::ClockReading& reading);

}  // namespace korvell::desktop_runtime
