#include "desktop_runtime/agents/adapter_install_dirs.hpp"

namespace korvell::desktop_runtime {

std::filesystem::path node_runtime_dir(const std::filesystem::path& data_dir) {
  return data_dir / "agents" / "node" / kNodeRuntimeVersion;
}

std::filesystem::path pnpm_install_dir(const std::filesystem::path& data_dir) {
  return data_dir / "agents" / "pnpm" / kPnpmVersion;
}

std::filesystem::path agent_runtime_dir(const std::filesystem::path& data_dir, std::string_view runtime_install_id) {
  return data_dir / "agents" / "runtime" / runtime_install_id;
}

std::filesystem::path agent_runtime_install_dir(const std::filesystem::path& data_dir) {
  return data_dir / "agents" / "cursor" / kCursorAgentPin;
}

}  // namespace korvell::desktop_runtime
