// What the window asks before it creates a workspace or moves one to the
// cloud: a free default name for a new local workspace, whether this device
// already holds a copy of a cloud workspace (and how large it is), and which
// local workspaces of the signed-in account can move to the cloud. Nothing
// here writes the registry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/database/keys/database_key.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/workspaces/workspace_list.hpp"

namespace korvell::storage {

struct MoveCandidates {
  struct None {};
  struct One {
    WorkspaceSummary summary;
  };
  struct Many {
    std::vector<WorkspaceSummary> summaries;  // in registry order
  };
  std::variant<None, One, Many> choice;
};

// "My Workspace", else "My Workspace N" for the first N from 2 whose name no
// entry of the same owner (ASCII case ignored) has.
std::string pick_default_workspace_name(const std::vector<WorkspaceEntry>& entries,
                                        const std::optional<std::string>& subject);
Result<std::optional<WorkspaceSummary>> summarize_cloud_copy(const std::filesystem::path& data_folder,
                                                             const KeyCallbacks& callbacks,
                                                             std::string_view cloud_workspace_id);
Result<MoveCandidates> choose_workspace_to_move(const std::filesystem::path& data_folder, const KeyCallbacks& callbacks,
                                                const std::optional<std::string>& chosen_id,
                                                const std::optional<std::string>& subject);

}  // namespace korvell::storage
