// The system's wall clock in the unit every stored time uses: integer
// milliseconds since the Unix epoch, UTC.
#pragma once

#include <cstdint>

namespace korvell::platform::time {

std::int64_t now_utc_ms();

}  // namespace korvell::platform::time
