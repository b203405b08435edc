#include "model/attribution/clock.hpp"

#include <atomic>
#include <ctime>
#include <limits>

namespace korvell::model {

namespace {

std::atomic<const std::function<ClockReading()>*> g_override{nullptr};

ClockReading system_reading() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  ClockReading r;
  if (ts.tv_sec < 0) {
    // The distance before the epoch; only its side matters to callers.
    r.before_epoch = true;
    r.seconds = static_cast<std::uint64_t>(-(ts.tv_sec + 1));
    r.nanoseconds = static_cast<std::uint32_t>(1'000'000'000 - ts.tv_nsec);
    return r;
  }
  r.seconds = static_cast<std::uint64_t>(ts.tv_sec);
  r.nanoseconds = static_cast<std::uint32_t>(ts.tv_nsec);
  return r;
}

}  // namespace

ModelResult<std::int64_t> utc_ms_from_reading(const ClockReading& reading) {
  if (reading.before_epoch) {
    return std::unexpected(ModelError::invalid_value("system clock before unix epoch"));
  }
  unsigned __int128 ms = static_cast<unsigned __int128>(reading.seconds) * 1000 + reading.nanoseconds / 1'000'000;
  if (ms > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(ModelError::invalid_value("utc timestamp millis"));
  }
  return static_cast<std::int64_t>(ms);
}

ClockReading now_reading() {
  const auto* source = g_override.load(std::memory_order_acquire);
  return source ? (*source)() : system_reading();
}

ModelResult<std::int64_t> now_utc_ms() { return utc_ms_from_reading(now_reading()); }

std::chrono::system_clock::time_point now_system_time() {
  const ClockReading reading = now_reading();
  const auto since = std::chrono::seconds(reading.seconds) + std::chrono::nanoseconds(reading.nanoseconds);
  const auto distance = std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
  return std::chrono::system_clock::time_point(reading.before_epoch ? -distance : distance);
}

ScopedClockOverride::ScopedClockOverride(std::function<ClockReading()> source)
    : source_(std::move(source)), previous_(g_override.exchange(&source_, std::memory_order_acq_rel)) {}

ScopedClockOverride::~ScopedClockOverride() { g_override.store(previous_, std::memory_order_release); }

ClockReading ScopedClockOverride::reading_at_ms(std::int64_t utc_ms) {
  ClockReading r;
  if (utc_ms < 0) {
    r.before_epoch = true;
    std::uint64_t distance = 0 - static_cast<std::uint64_t>(utc_ms);
    r.seconds = distance / 1000;
    r.nanoseconds = static_cast<std::uint32_t>((distance % 1000) * 1'000'000);
    return r;
  }
  r.seconds = static_cast<std::uint64_t>(utc_ms) / 1000;
  r.nanoseconds = static_cast<std::uint32_t>((utc_ms % 1000) * 1'000'000);
  return r;
}

}  // namespace korvell::model
