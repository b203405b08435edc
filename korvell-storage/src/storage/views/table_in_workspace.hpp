// The membership test that every view and interface change runs before it
// writes: the table must be a table of the given workspace.
#pragma once

#include <string_view>

#include "storage/storage_result.hpp"

namespace korvell::storage {

class Connection;

// InvalidValue "table" when the table is not in the workspace.
Result<void> ensure_table_in_workspace(Connection& connection, std::string_view workspace_id,
                                       std::string_view table_id);

}  // namespace korvell::storage
