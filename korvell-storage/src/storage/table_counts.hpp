// The stored record count of a table, as the workspace summary reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

// The stored record count of a table (0 without a statistics row); EmptyValue
// "table" for an empty id, InvalidValue "record count" for a negative count.
Result<std::uint64_t> table_record_count(WorkspaceStore& store, std::string_view table_id);

}  // namespace korvell::storage
