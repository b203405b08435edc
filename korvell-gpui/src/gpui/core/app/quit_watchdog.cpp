#include "gpui/core/app/quit_watchdog.hpp"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "gpui/core/app/program_info.hpp"

namespace korvell::gpui {

namespace {

struct Signal {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
};

}  // namespace

void quit_watchdog(int status, std::function<void()> shutdown) {
  const auto deadline = std::chrono::steady_clock::now() + kQuitDeadline;
  auto signal = std::make_shared<Signal>();
  try {
    std::thread([signal, shutdown = std::move(shutdown)] {
      name_current_thread(thread_name::kQuit);
      if (shutdown) shutdown();
      std::fflush(stdout);
      std::lock_guard lock(signal->mutex);
      signal->done = true;
      signal->done_cv.notify_all();
    }).detach();
    std::unique_lock lock(signal->mutex);
    signal->done_cv.wait_until(lock, deadline, [&] { return signal->done; });
  } catch (...) {
    // No thread: end at once.
  }
  ::_exit(status);
}

}  // namespace korvell::gpui
