// Where the application keeps its files for one user, and the lock that lets
// only one copy of it use them. The data folder is $XDG_DATA_HOME/korvell
// (default ~/.local/share/korvell); staged updates live in its "updates"
// folder; the event log lives in $XDG_STATE_HOME/korvell/logs (default
// ~/.local/state/korvell/logs). Nothing is created by the path functions.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/model_error.hpp"
#include "platform/files/file_error.hpp"
#include "platform/files/file_lock.hpp"
#include "platform/system/environment.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kAppFolderName = "korvell";
inline constexpr std::string_view kStagedUpdatesFolderName = "updates";
inline constexpr std::string_view kInstanceLockName = ".instance.lock";
inline constexpr std::string_view kNoAppDataDir = "no app data dir";

// StorageFailed when no home folder is known.
model::ModelResult<std::filesystem::path> app_data_dir(
    const platform::system::Environment& env = platform::system::Environment::process());
// The text "no app data dir" when no home folder is known.
std::expected<std::filesystem::path, std::string> staged_updates_dir(
    const platform::system::Environment& env = platform::system::Environment::process());
std::optional<std::filesystem::path> log_folder(
    const platform::system::Environment& env = platform::system::Environment::process());

struct HeldElsewhere {};
using InstanceLockOutcome = std::variant<platform::files::FileLock, HeldElsewhere>;

// Creates the folder (and parents) and takes the exclusive lock on its
// ".instance.lock" without waiting. The lock holds while the returned
// FileLock lives; the descriptor is close-on-exec, so a relaunched image can
// take it again. The file is never truncated, never followed through a
// symbolic link, and created owner-only.
std::expected<InstanceLockOutcome, platform::files::FileError> instance_lock(const std::filesystem::path& folder);

}  // namespace korvell::desktop_runtime
