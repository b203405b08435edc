// What storage upkeep and forgetting ask of the agent adapter host: the
// daily sweep of stale agent program installs and the removal of a
// workspace's agent working state. The host installs its implementations at
// start-up; until it does, both do nothing. The daily marker itself is kept
// here: "agents/.swept" in the data folder, whose modification time is the
// last sweep.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::storage {

inline constexpr std::chrono::seconds kInstallSweepInterval{86400};

struct AgentHostServices {
  std::function<void(const std::filesystem::path& data_folder)> sweep_agent_installs;
  std::function<void(const std::filesystem::path& data_folder, std::string_view workspace_id,
                     const std::vector<std::string>& provider_session_ids)>
      remove_agent_workspace_state;
};

// REQUIRES: called at start-up, not concurrently with upkeep.
void install_agent_host_services(AgentHostServices services);

// False while the marker is younger than a day; otherwise rewrites the
// marker (ignoring a failed write) and answers true.
bool agent_install_sweep_due(const std::filesystem::path& data_folder, std::chrono::system_clock::time_point now);
void sweep_agent_installs(const std::filesystem::path& data_folder);
void agent_workspace_folder(const std::filesystem::path& data_folder, std::string_view workspace_id,
                            const std::vector<std::string>& provider_session_ids);

}  // namespace korvell::storage
