// Removing what this device holds of a native cloud workspace for one
// account: its registry entries, their database files, their data keys and
// the agents' working state of the workspace. The registry is rewritten
// once, before any file or key is touched, so an interruption never leaves
// an entry whose database or key is gone; files or keys left behind by an
// interrupted run are no longer listed anywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"
#include "storage/workspaces/cloud/native_adoption.hpp"

namespace korvell::storage {

using KeyDeleteCallback = std::function<Result<void>(std::uint64_t, std::string_view slot)>;

struct NativeKeyCallbacks {
  std::uint64_t context = 0;
  KeyReadCallback read;
  KeyDeleteCallback remove;
};

struct ReleaseOutcome {
  bool blocked = false;
  // Unsent operations found when blocked, else registry entries removed.
  std::uint64_t count = 0;
};

// The points after which forgetting can be cut short (tests stop there).
enum class ForgetStep { RegistrySaved, FilesRemoved };
using ForgetInterrupt = std::function<bool(ForgetStep)>;

Result<std::uint64_t> forget_native_workspace_entries(const std::filesystem::path& data_folder, std::uint64_t context,
                                                      const KeyDeleteCallback& remove_key, std::string_view subject,
                                                      std::string_view native_workspace_id,
                                                      const ForgetInterrupt& interrupt = {});
// Never refuses: copies that cannot be adopted are forgotten all the same.
Result<std::uint64_t> forget_native_cloud_workspace(const std::filesystem::path& data_folder, std::uint64_t context,
                                                    const KeyReadCallback& read_key,
                                                    const KeyDeleteCallback& remove_key, std::string_view subject,
                                                    std::string_view native_workspace_id);
// Refuses (blocked) while any copy holds operations the cloud has not acknowledged.
Result<ReleaseOutcome> release_native_cloud_copies(const std::filesystem::path& data_folder,
                                                   const NativeKeyCallbacks& callbacks, std::string_view subject,
                                                   std::string_view native_workspace_id);
std::vector<NativeCloudScope> native_scopes_of_account(const std::vector<WorkspaceEntry>& entries,
                                                       std::string_view subject, std::string_view native_workspace_id);

}  // namespace korvell::storage
