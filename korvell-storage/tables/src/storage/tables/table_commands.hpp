// The commands that change a workspace's list of tables: create ("Create
// table"), rename ("Rename table", the name stored trimmed) and delete
// ("Delete table", answering the first other table in creation order).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

Result<std::string> create_table_command(WorkspaceStore& store, const std::optional<std::string>& name);
Result<void> rename_table(WorkspaceStore& store, std::string_view table_id, std::string_view new_name);
Result<std::optional<std::string>> delete_table(WorkspaceStore& store, std::string_view table_id);

}  // namespace korvell::storage
