#include "storage/agents/agent_host_services.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <mutex>

namespace korvell::storage {

namespace {

AgentHostServices& services() {
  static AgentHostServices installed;
  return installed;
}

}  // namespace

void install_agent_host_services(AgentHostServices installed) { services() = std::move(installed); }

bool agent_install_sweep_due(const std::filesystem::path& data_folder, std::chrono::system_clock::time_point now) {
  const auto folder = data_folder / "agents";
  const auto marker = folder / ".swept";
  const std::int64_t now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  struct stat st {};
  if (::stat(marker.c_str(), &st) == 0 && st.st_mtime <= now_s && now_s - st.st_mtime < kInstallSweepInterval.count()) {
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const struct timeval times[2] = {{static_cast<time_t>(now_s), 0}, {static_cast<time_t>(now_s), 0}};
    ::futimes(fd, times);
    ::close(fd);
  }
  return true;
}

void sweep_agent_installs(const std::filesystem::path& data_folder) {
  if (services().sweep_agent_installs) services().sweep_agent_installs(data_folder);
}

void agent_workspace_folder(const std::filesystem::path& data_folder, std::string_view workspace_id,
                            const std::vector<std::string>& provider_session_ids) {
  if (services().remove_agent_workspace_state) {
    services().remove_agent_workspace_state(data_folder, workspace_id, provider_session_ids);
  }
}

}  // namespace korvell::storage
