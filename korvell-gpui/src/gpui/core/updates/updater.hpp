// The window's side of self-updating: the updater thread's loop (one pass at
// start, then on a schedule or on request), the wake signal the window sends
// it, the status queue back, the delays between passes on a replaceable
// clock, and what the window does with each status (the result prompt of a
// check the user asked for). The passes themselves are the update service's
// (desktop_runtime/update).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gpui/core/updates/update_status.hpp"

namespace korvell::gpui {

// One pending wake at most; the window's sends never wait.
class UpdateWake {
 public:
  enum class Wait { Woken, TimedOut, Closed };
  // False when a wake was already pending (this one is dropped) or closed.
  bool wake();
  void close();
  bool closed() const;
  // Blocks up to `slice` for a wake.
  Wait wait_for(std::chrono::milliseconds slice);
  // Takes a pending wake without waiting.
  Wait poll();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
  bool closed_ = false;
};

// The statuses from the thread to the window: 8 at most, the thread waits
// while it is full; closing either side ends the thread at its next send.
class UpdateStatusQueue {
 public:
  static constexpr std::size_t kCapacity = 8;
  // False when the window's side is gone.
  bool send(UpdateStatus status);
  // The window drains on the main thread; `waker` runs on the sending thread.
  std::optional<UpdateStatus> try_receive();
  void set_waker(std::function<void()> waker);
  void close_receiver();
  void close_sender();
  bool sender_closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable space_;
  std::deque<UpdateStatus> items_;
  std::function<void()> waker_;
  bool receiver_closed_ = false;
  bool sender_closed_ = false;
};

// Wall time and waiting, replaceable in tests.
class UpdaterClock {
 public:
  virtual ~UpdaterClock() = default;
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  virtual UpdateWake::Wait wait(UpdateWake& wake, std::chrono::milliseconds slice) = 0;
};
UpdaterClock& system_updater_clock();

// Where this copy runs from, step 1 of a pass.
struct UpdateInstalled {
  std::filesystem::path bundle;
  std::filesystem::path updates_dir;
};
struct UpdateNotInstalled {
  std::string reason;
};
struct UpdatePassFixed {
  UpdateStatus outcome;  // this pass does not check
};
using UpdateInstallation = std::variant<UpdateInstalled, UpdateNotInstalled, UpdatePassFixed>;

// Inputs of `find_update_installation`, so each step can be replaced.
struct InstallationFacts {
  std::optional<std::filesystem::path> executable;
  std::optional<std::filesystem::path> installed_prefix;  // where releases are installed
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> bundle_of;
  std::function<std::optional<std::filesystem::path>()> updates_dir;
  std::function<bool(const std::filesystem::path& bundle, const std::filesystem::path& folder)> replaceable;
  // The start-up apply failure, taken once (its sentence).
  std::function<std::optional<std::string>()> take_startup_failure;
};
// On Linux a copy updates in place only when its bundle lies under the
// installed prefix and can be swapped there; any other copy is not
// installed.
UpdateInstallation find_update_installation(const InstallationFacts& facts);
bool path_is_under(const std::filesystem::path& path, const std::filesystem::path& prefix);

// Delay before the next pass; none after Unavailable (only a wake starts one).
std::optional<std::chrono::seconds> update_delay(const UpdateStatus& outcome, std::uint32_t failures);

struct UpdaterLoop {
  std::shared_ptr<UpdateWake> wake;
  std::shared_ptr<UpdateStatusQueue> statuses;
  UpdaterClock* clock = &system_updater_clock();
  std::function<UpdateInstallation()> installation;
  // One pass: the outcome, sending progress through the sink (which returns
  // false once the window no longer listens).
  std::function<UpdateStatus(const UpdateInstallation&, const std::function<bool(UpdateStatus)>& progress)> check;
  std::function<void(const std::string&)> report_startup_failure;
};
// The thread's body; returns when the window is gone or the wake is closed.
void run_updater(UpdaterLoop loop);

// What the window shows after a status arrives.
struct UpdatePrompt {
  bool warning = false;
  std::string title;
  std::string detail;
  std::vector<std::string> answers;
  bool operator==(const UpdatePrompt&) const = default;
};
// The prompt of a check the user asked for.
std::optional<UpdatePrompt> update_result_prompt(const UpdateStatus& status, std::string_view running_version);

// The release feed: the stable manifest's address (the update service reads
// the beta one beside it) and whether the saved channel takes beta releases.
struct UpdateFeed {
  std::string manifest_url;
  bool beta_allowed = false;
  bool operator==(const UpdateFeed&) const = default;
};
UpdateFeed update_feed(std::string_view feed_site, bool beta_channel);

}  // namespace korvell::gpui
