// The membership test that every view and interface change runs before it
// writes, and every interface read before it reads: the table must be a
// table of the given workspace.
#pragma once

#include <string_view>

#include "storage/database/storage_result.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

class Connection;
class WorkspaceStore;

// InvalidValue "table" when the table is not in the workspace.
Result<void> ensure_table_in_workspace(Connection& connection, std::string_view workspace_id,
                                       std::string_view table_id);
// The table with its fields after the same test; InvalidValue "table" as well
// when it has gone.
Result<TableSchema> load_workspace_table(WorkspaceStore& store, std::string_view workspace_id,
                                         std::string_view table_id);

}  // namespace korvell::storage
