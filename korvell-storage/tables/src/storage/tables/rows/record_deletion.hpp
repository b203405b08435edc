// Deleting records of one table and restoring its position invariants:
// positions dense from 0 in their old order, next_position = record_count.
// Runs inside the caller's transaction; no commit, no sync operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;

// The number of records deleted; ids naming no record of the table are
// skipped.
Result<std::uint64_t> delete_records(Connection& connection, std::string_view table_id,
                                     const std::vector<std::string>& record_ids);

}  // namespace korvell::storage
