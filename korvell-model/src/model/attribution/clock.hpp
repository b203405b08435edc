// The system's one clock: milliseconds since the Unix epoch in UTC, as every
// stored time (`*_utc_ms`) holds it. Tests may replace the clock for the
// whole process with a ScopedClockOverride.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "model/model_error.hpp"

namespace korvell::model {

// A reading of the real-time clock: the distance from the epoch, and on which
// side of it the clock stands.
struct ClockReading {
  bool before_epoch = false;
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below 1,000,000,000
};

// seconds x 1000 + nanoseconds / 1,000,000 (truncated). A clock before the
// epoch is InvalidValue "system clock before unix epoch"; a count beyond the
// signed 64-bit range InvalidValue "utc timestamp millis".
ModelResult<std::int64_t> utc_ms_from_reading(const ClockReading& reading);

ModelResult<std::int64_t> now_utc_ms();
// The current reading itself, for callers that keep whole seconds or
// nanoseconds (the override applies here too).
ClockReading now_reading();

// The current reading as a point of the standard wall clock, for callers
// that take one (file ages, retention).
std::chrono::system_clock::time_point now_system_time();

// While alive, now_utc_ms reads `source` instead of the system clock. Scopes
// nest; the previous source comes back when one ends. Meant for tests: the
// override is process-wide, so tests that use it must not run in parallel
// with code that expects the real clock.
class ScopedClockOverride {
 public:
  explicit ScopedClockOverride(std::function<ClockReading()> source);
  // A clock that stands still at `utc_ms` (which may be negative).
  static ClockReading reading_at_ms(std::int64_t utc_ms);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  std::function<ClockReading()> source_;
  const std::function<ClockReading()>* previous_;
};

}  // namespace korvell::model
