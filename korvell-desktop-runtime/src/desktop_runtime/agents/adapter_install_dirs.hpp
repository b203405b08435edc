// Where the agent adapter host installs the agent runtime in the data
// folder, and the versions it pins. Each installed folder holds the SHA-256
// sums of its files in "korvell-agent-adapters.sha256", written last, so the
// file's presence marks a finished installation. Paths are built only.
#pragma once

#include <filesystem>
#include <string_view>

namespace korvell::desktop_runtime {

inline constexpr std::string_view kNodeRuntimeVersion = "24.22.1";
inline constexpr std::string_view kPnpmVersion = "11.28.8";
inline constexpr std::string_view kCursorAgentPin = "2026.10.01-14929f9";
inline constexpr std::string_view kAdapterSumsFile = "korvell-agent-adapters.sha256";

// agents/node/<version>
std::filesystem::path node_runtime_dir(const std::filesystem::path& data_dir);
// agents/pnpm/<version>
std::filesystem::path pnpm_install_dir(const std::filesystem::path& data_dir);
// agents/runtime/<the embedded adapter runtime's 16-character install id>
std::filesystem::path agent_runtime_dir(const std::filesystem::path& data_dir, std::string_view runtime_install_id);
// agents/cursor/<pin>
std::filesystem::path agent_runtime_install_dir(const std::filesystem::path& data_dir);

}  // namespace korvell::desktop_runtime
