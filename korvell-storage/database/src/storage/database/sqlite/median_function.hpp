// The `median` aggregate (also usable as a window function) that every
// storage connection carries, since our SQLCipher has no built-in percentile
// functions. Same results as SQLite's: NULLs are ignored, an even count gives
// the average of the two middle values, no values give NULL, and a value that
// is not numeric is an error.
#pragma once

#include "storage/database/storage_result.hpp"

struct sqlite3;

namespace korvell::storage {

Result<void> register_median_function(sqlite3* db);

}  // namespace korvell::storage
