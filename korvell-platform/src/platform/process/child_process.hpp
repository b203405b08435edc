// A child program started with its standard input, output and error on the
// null device, watched without blocking and killed when it takes too long.
// The child inherits the environment; its descriptors beyond the standard
// three are the parent's close-on-exec ones, so only those three are shared.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvell::platform::process {

struct ProcessError {
  int errno_value = 0;
  std::string message;
};

// How a child ended.
struct ExitStatus {
  bool exited_normally = false;  // false: ended by a signal
  int code = 0;                  // exit code, or the signal number
  bool success() const { return exited_normally && code == 0; }
};

class ChildProcess {
 public:
  // `arguments` excludes the program itself (argv[0] is the program path).
  static std::expected<ChildProcess, ProcessError> start(const std::filesystem::path& program,
                                                         const std::vector<std::string>& arguments);

  ChildProcess(ChildProcess&& o) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  // A child still running is killed and reaped, so none is left behind.
  ~ChildProcess();

  // None while it runs; its status once it ended (reaped on that call).
  std::expected<std::optional<ExitStatus>, ProcessError> try_wait();
  // SIGKILL, then waits for it to end.
  ExitStatus kill_and_wait();
  pid_t pid() const { return pid_; }

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

}  // namespace korvell::platform::process
