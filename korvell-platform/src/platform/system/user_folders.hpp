// The per-user folders of the freedesktop layout: the home folder, the data
// home ($XDG_DATA_HOME, else ~/.local/share) and the state home
// ($XDG_STATE_HOME, else ~/.local/state). Nothing is created here.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/system/environment.hpp"

namespace korvell::platform::system {

// HOME when set and not empty, else the account record's home when not empty.
std::optional<std::filesystem::path> home_folder(const Environment& env);
// An XDG variable counts only when it holds an absolute path, as the
// freedesktop rules say; otherwise the default under the home folder.
std::optional<std::filesystem::path> data_home(const Environment& env);
std::optional<std::filesystem::path> state_home(const Environment& env);

}  // namespace korvell::platform::system
