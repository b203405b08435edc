#include "storage/clock.hpp"

#include <time.h>

#include <limits>

namespace korvell::storage {

Result<std::int64_t> now_utc_ms() {
  struct timespec ts {};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) {
    return invalid_value("system clock before unix epoch");
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t seconds = ts.tv_sec;
  if (seconds > (kMax - 999) / 1000) return invalid_value("utc timestamp millis");
  return seconds * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace korvell::storage
