// Whether a list of entries may stand as the device's registry: their number,
// each id and name, cloud bindings and native associations, account
// subjects, database paths, duplicates, and what lies on disk at each path.
// Changes nothing; the first failing check decides the error.
#pragma once

#include <filesystem>
#include <vector>

#include "storage/workspaces/registry/workspace_registry.hpp"

namespace korvell::storage {

// REQUIRES: paths already resolved under the data folder's "projects".
Result<void> validate_workspace_registry(const std::filesystem::path& data_folder,
                                         const std::vector<WorkspaceEntry>& entries);
// 1 to 256 bytes of ASCII letters, digits, "-" and "_".
bool is_account_subject(std::string_view subject);

}  // namespace korvell::storage
