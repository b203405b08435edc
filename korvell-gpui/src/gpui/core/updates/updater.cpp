#include "gpui/core/updates/updater.hpp"

#include <algorithm>
#include <thread>

namespace korvell::gpui {

bool UpdateWake::wake() {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || pending_) return false;
    pending_ = true;
  }
  cv_.notify_all();
  return true;
}

void UpdateWake::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  cv_.notify_all();
}

bool UpdateWake::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

UpdateWake::Wait UpdateWake::wait_for(std::chrono::milliseconds slice) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, slice, [&] { return pending_ || closed_; });
  if (pending_) {
    pending_ = false;
    return Wait::Woken;
  }
  return closed_ ? Wait::Closed : Wait::TimedOut;
}

UpdateWake::Wait UpdateWake::poll() {
  std::lock_guard lock(mutex_);
  if (pending_) {
    pending_ = false;
    return Wait::Woken;
  }
  return closed_ ? Wait::Closed : Wait::TimedOut;
}

bool UpdateStatusQueue::send(UpdateStatus status) {
  std::function<void()> waker;
  {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return receiver_closed_ || items_.size() < kCapacity; });
    if (receiver_closed_) return false;
    items_.push_back(std::move(status));
    waker = waker_;
  }
  if (waker) waker();
  return true;
}

std::optional<UpdateStatus> UpdateStatusQueue::try_receive() {
  std::optional<UpdateStatus> out;
  {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    out = std::move(items_.front());
    items_.pop_front();
  }
  space_.notify_all();
  return out;
}

void UpdateStatusQueue::set_waker(std::function<void()> waker) {
  bool pending = false;
  {
    std::lock_guard lock(mutex_);
    waker_ = waker;
    pending = !items_.empty();
  }
  if (pending && waker) waker();
}

void UpdateStatusQueue::close_receiver() {
  {
    std::lock_guard lock(mutex_);
    receiver_closed_ = true;
    waker_ = nullptr;
    items_.clear();
  }
  space_.notify_all();
}

void UpdateStatusQueue::close_sender() {
  std::lock_guard lock(mutex_);
  sender_closed_ = true;
}

bool UpdateStatusQueue::sender_closed() const {
  std::lock_guard lock(mutex_);
  return sender_closed_;
}

namespace {

class SystemUpdaterClock : public UpdaterClock {
 public:
  std::chrono::system_clock::time_point wall_now() override { return std::chrono::system_clock::now(); }
  UpdateWake::Wait wait(UpdateWake& wake, std::chrono::milliseconds slice) override { return wake.wait_for(slice); }
};

using Kind = UpdateStatus::Kind;

constexpr std::chrono::seconds kWaitSlice{300};

}  // namespace

UpdaterClock& system_updater_clock() {
  static SystemUpdaterClock clock;
  return clock;
}

bool path_is_under(const std::filesystem::path& path, const std::filesystem::path& prefix) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const auto root = std::filesystem::weakly_canonical(prefix, ec);
  if (ec || root.empty()) return false;
  auto pi = p.begin();
  for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *ri) return false;
  }
  return true;
}

UpdateInstallation find_update_installation(const InstallationFacts& facts) {
  const UpdateNotInstalled not_installed{std::string(kUpdateReasonNotInstalled)};
  if (!facts.executable) return not_installed;
  auto bundle = facts.bundle_of ? facts.bundle_of(*facts.executable) : std::nullopt;
  if (!bundle) return not_installed;
  auto updates = facts.updates_dir ? facts.updates_dir() : std::nullopt;
  if (!updates) return UpdatePassFixed{UpdateStatus::failed(std::string(kUpdateFolderUnusable))};
  const bool in_prefix = facts.installed_prefix && path_is_under(*bundle, *facts.installed_prefix);
  if (!in_prefix || !facts.replaceable || !facts.replaceable(*bundle, *updates)) return not_installed;
  if (facts.take_startup_failure) {
    if (auto failure = facts.take_startup_failure()) return UpdatePassFixed{UpdateStatus::failed(*failure)};
  }
  return UpdateInstalled{*bundle, *updates};
}

std::optional<std::chrono::seconds> update_delay(const UpdateStatus& outcome, std::uint32_t failures) {
  if (outcome.kind == Kind::Unavailable) return std::nullopt;
  if (outcome.kind == Kind::CheckFailed || outcome.kind == Kind::Failed) {
    if (failures >= 1 && failures <= 4) return std::chrono::seconds(300LL << (failures - 1));
    return std::chrono::seconds(3600);
  }
  return std::chrono::seconds(3600);
}

void run_updater(UpdaterLoop loop) {
  std::uint32_t failures = 0;
  for (;;) {
    bool window_listens = true;
    UpdateInstallation installation = loop.installation();
    UpdateStatus outcome;
    if (auto* fixed = std::get_if<UpdatePassFixed>(&installation)) {
      outcome = fixed->outcome;
      if (loop.report_startup_failure && outcome.kind == Kind::Failed) loop.report_startup_failure(outcome.message);
    } else {
      outcome = loop.check(installation, [&](UpdateStatus progress) {
        if (!loop.statuses->send(std::move(progress))) window_listens = false;
        return window_listens;
      });
    }
    if (outcome.kind == Kind::CheckFailed || outcome.kind == Kind::Failed) {
      if (failures < UINT32_MAX) ++failures;
    } else {
      failures = 0;
    }
    const auto delay = update_delay(outcome, failures);
    if (!window_listens) break;
    if (!loop.statuses->send(outcome)) break;
    if (!delay) {
      // Only a wake starts the next pass.
      UpdateWake::Wait w;
      do {
        w = loop.clock->wait(*loop.wake, kWaitSlice);
      } while (w == UpdateWake::Wait::TimedOut);
      if (w == UpdateWake::Wait::Closed) break;
      continue;
    }
    const auto noted = loop.clock->wall_now();
    bool stop = false;
    for (;;) {
      const auto w = loop.clock->wait(*loop.wake, std::min<std::chrono::milliseconds>(kWaitSlice, *delay));
      if (w == UpdateWake::Wait::Woken) break;
      if (w == UpdateWake::Wait::Closed) {
        stop = true;
        break;
      }
      // Wall-clock slices: a pass falls due soon after the machine wakes
      // from sleep, and at once when the clock went back.
      const auto now = loop.clock->wall_now();
      if (now < noted || now - noted >= *delay) break;
    }
    if (stop) break;
  }
  loop.statuses->close_sender();
}

std::optional<UpdatePrompt> update_result_prompt(const UpdateStatus& status, std::string_view running_version) {
  switch (status.kind) {
    case Kind::UpToDate:
      return UpdatePrompt{false, "Korvell is up to date", "Version " + std::string(running_version), {"OK"}};
    case Kind::CheckFailed:
    case Kind::Failed:
    case Kind::Unavailable:
      return UpdatePrompt{true, "No update installed", status.message, {"OK"}};
    case Kind::Ready:
      return UpdatePrompt{
          false,
          "Korvell " + status.version + " is ready",
          status.notes.empty() ? "Restart Korvell to install it." : status.notes + "\n\nRestart Korvell to install it.",
          {"Restart", "What's new", "Later"}};
    case Kind::DownloadAvailable:
      return UpdatePrompt{false,
                          "Korvell " + status.version + " is available",
                          "Download it and run the installer to update.",
                          {"Download", "Later"}};
    case Kind::Idle:
    case Kind::Downloading:
      return std::nullopt;
  }
  return std::nullopt;
}

UpdateFeed update_feed(std::string_view feed_site, bool beta_channel) {
  std::string site(feed_site);
  while (!site.empty() && site.back() == '/') site.pop_back();
  return UpdateFeed{site + "/stable/latest/latest.json", beta_channel};
}

}  // namespace korvell::gpui
