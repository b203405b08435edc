// The storage layer's reading of the real-time clock: the record model's one
// clock (so a ScopedClockOverride reaches storage too), in milliseconds since
// the Unix epoch, or InvalidValue "system clock before unix epoch" /
// "utc timestamp millis" when the clock cannot be expressed that way.
#pragma once

#include <cstdint>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

Result<std::int64_t> now_utc_ms();

}  // namespace korvell::storage
