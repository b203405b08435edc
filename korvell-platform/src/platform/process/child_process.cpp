#include "platform/process/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace korvell::platform::process {
namespace {

ProcessError error_from(int errno_value, std::string what) {
  return ProcessError{errno_value, what + ": " + std::strerror(errno_value)};
}

ExitStatus status_of(int raw) {
  if (WIFEXITED(raw)) return ExitStatus{true, WEXITSTATUS(raw)};
  if (WIFSIGNALED(raw)) return ExitStatus{false, WTERMSIG(raw)};
  return ExitStatus{false, 0};
}

}  // namespace

std::expected<ChildProcess, ProcessError> ChildProcess::start(const std::filesystem::path& program,
                                                              const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return std::unexpected(error_from(rc, "spawn"));
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  std::vector<std::string> owned;
  owned.reserve(arguments.size() + 1);
  owned.push_back(program.string());
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(error_from(rc, "cannot start " + program.string()));
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), status_(std::exchange(o.status_, std::nullopt)) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) kill_and_wait();
}

std::expected<std::optional<ExitStatus>, ProcessError> ChildProcess::try_wait() {
  if (status_) return status_;
  int raw = 0;
  pid_t rc;
  do {
    rc = ::waitpid(pid_, &raw, WNOHANG);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return std::unexpected(error_from(errno, "waitpid"));
  if (rc == 0) return std::optional<ExitStatus>();
  status_ = status_of(raw);
  return status_;
}

ExitStatus ChildProcess::kill_and_wait() {
  if (status_) return *status_;
  ::kill(pid_, SIGKILL);
  int raw = 0;
  pid_t rc;
  do {
    rc = ::waitpid(pid_, &raw, 0);
  } while (rc < 0 && errno == EINTR);
  status_ = rc == pid_ ? status_of(raw) : ExitStatus{false, SIGKILL};
  return *status_;
}

}  // namespace korvell::platform::process
