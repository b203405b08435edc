#include "desktop_runtime/settings/time_and_random.hpp"

#include <limits>

#include "platform/crypto/random_bytes.hpp"

namespace korvell::desktop_runtime {

WallClock system_wall_clock() {
  return [] { return model::now_reading(); };
}

MonotonicClock system_monotonic_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

RandomSource system_random_source() {
  return [](std::span<std::uint8_t> out) { return platform::crypto::fill_random(out).has_value(); };
}

std::uint64_t whole_seconds(const model::ClockReading& reading) { return reading.before_epoch ? 0 : reading.seconds; }

std::uint64_t whole_milliseconds(const model::ClockReading& reading) {
  if (reading.before_epoch) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (reading.seconds > (kMax - 999) / 1000) return kMax;
  return reading.seconds * 1000 + reading.nanoseconds / 1'000'000;
}

}  // namespace korvell::desktop_runtime
