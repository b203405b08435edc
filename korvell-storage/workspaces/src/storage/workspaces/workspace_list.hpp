// The desktop's reads of the workspace registry: every list comes in one
// fixed order (the active entry first, then the most recently opened, then by
// id) and can be filtered by the signed-in account; plus registering a new
// local workspace and summarising one (its table and record counts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "storage/database/keys/database_key.hpp"
#include "storage/workspaces/registry/workspace_registry.hpp"

namespace korvell::storage {

struct WorkspaceSummary {
  std::string id;
  std::string name;
  std::string workspace_id;
  std::uint64_t table_count = 0;
  std::uint64_t record_count = 0;
};

// True when a sorts before b.
bool workspace_order(const WorkspaceEntry& a, const WorkspaceEntry& b);

Result<std::vector<WorkspaceEntry>> list_registered_workspaces(const std::filesystem::path& data_folder);
Result<std::vector<WorkspaceEntry>> list_account_workspaces(const std::filesystem::path& data_folder,
                                                            const std::optional<std::string>& subject);
Result<std::vector<std::string>> cloud_copy_ids(const std::filesystem::path& data_folder,
                                                const std::optional<std::string>& subject,
                                                std::span<const std::string> skip_cloud_ids);
Result<std::optional<std::string>> find_cloud_copy(const std::filesystem::path& data_folder,
                                                   std::string_view cloud_workspace_id);
bool is_listed_local_workspace(const WorkspaceEntry& entry, const std::optional<std::string>& subject);
Result<WorkspaceEntry> create_local_workspace(const std::filesystem::path& data_folder, std::string_view name,
                                              const std::optional<std::string>& subject);
Result<WorkspaceSummary> summarize_workspace(const KeyCallbacks& callbacks, const WorkspaceEntry& entry);

}  // namespace korvell::storage
