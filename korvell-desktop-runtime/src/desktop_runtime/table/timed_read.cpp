#include "desktop_runtime/table/timed_read.hpp"

#include <pthread.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvell::desktop_runtime::detail {

void run_with_watchdog(storage::WorkspaceStore& store, std::chrono::milliseconds deadline,
                       const std::function<void()>& read, bool& timed_out) {
  auto& connection = store.connection();
  if (connection.in_transaction()) {
    read();
    return;
  }
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  std::atomic<bool> fired{false};
  sqlite3* db = connection.handle();
  std::thread watchdog;
  try {
    watchdog = std::thread([&] {
      ::pthread_setname_np(::pthread_self(), "korvell-read-deadline");
      std::unique_lock lock(mutex);
      if (done_signal.wait_for(lock, deadline, [&] { return done; })) return;
      // Set before the interrupt, so the failure it causes reads as a time-out.
      fired.store(true);
      ::sqlite3_interrupt(db);
    });
  } catch (const std::system_error&) {
    read();
    return;
  }
  read();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  done_signal.notify_all();
  watchdog.join();
  timed_out = fired.load();
}

}  // namespace korvell::desktop_runtime::detail
