#include "platform/time/clock.hpp"

#include <chrono>

namespace korvell::platform::time {

std::int64_t now_utc_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace korvell::platform::time
