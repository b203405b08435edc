#include "storage/database/clock.hpp"

#include "model/attribution/clock.hpp"

namespace korvell::storage {

Result<std::int64_t> now_utc_ms() { return model::now_utc_ms(); }

}  // namespace korvell::storage
