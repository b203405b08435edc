#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "gpui/core/updates/updater.hpp"

namespace korvell::gpui {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateStatus::Kind;

// Time that moves only when the updater waits: each wait advances the
// clock by its slice unless a wake is pending.
class FakeClock : public UpdaterClock {
 public:
  std::chrono::system_clock::time_point now{};
  std::vector<std::chrono::milliseconds> waits;
  std::function<void()> on_wait;
  std::chrono::system_clock::time_point wall_now() override { return now; }
  UpdateWake::Wait wait(UpdateWake& wake, std::chrono::milliseconds slice) override {
    if (on_wait) on_wait();
    auto w = wake.poll();
    if (w != UpdateWake::Wait::TimedOut) return w;
    waits.push_back(slice);
    now += slice;
    return w;
  }
};

struct Harness {
  FakeClock clock;
  std::vector<UpdateStatus> outcomes;  // one per pass, in order
  std::size_t passes = 0;
  std::vector<std::chrono::system_clock::time_point> pass_times;
  UpdaterLoop loop;

  Harness() {
    loop.wake = std::make_shared<UpdateWake>();
    loop.statuses = std::make_shared<UpdateStatusQueue>();
    loop.clock = &clock;
    loop.installation = [] { return UpdateInstallation{UpdateInstalled{"/opt/k/Korvell.app", "/d/updates"}}; };
    loop.check = [this](const UpdateInstallation&, const std::function<bool(UpdateStatus)>&) {
      pass_times.push_back(clock.now);
      const auto i = passes++;
      if (i >= outcomes.size()) {
        loop.wake->close();
        return UpdateStatus::up_to_date();
      }
      return outcomes[i];
    };
  }
  std::vector<UpdateStatus> drain() {
    std::vector<UpdateStatus> out;
    while (auto s = loop.statuses->try_receive()) out.push_back(*s);
    return out;
  }
};

TEST(Updater, FailuresBackOffAndASuccessResets) {
  Harness h;
  for (int i = 0; i < 5; ++i) h.outcomes.push_back(UpdateStatus::check_failed("Couldn't reach the feed."));
  h.outcomes.push_back(UpdateStatus::up_to_date());
  h.outcomes.push_back(UpdateStatus::failed("x"));
  std::thread reader([&] {
    // The queue holds 8; keep draining so the thread never blocks for long.
    while (!h.loop.statuses->sender_closed()) {
      h.drain();
      std::this_thread::sleep_for(1ms);
    }
  });
  run_updater(h.loop);
  reader.join();
  std::vector<long long> gaps;
  for (std::size_t i = 1; i < h.pass_times.size(); ++i) {
    gaps.push_back(std::chrono::duration_cast<std::chrono::seconds>(h.pass_times[i] - h.pass_times[i - 1]).count());
  }
  EXPECT_EQ(gaps, (std::vector<long long>{300, 600, 1200, 2400, 3600, 3600, 300}));
  // Waits come in slices of at most 300 seconds.
  for (auto w : h.clock.waits) EXPECT_LE(w, 300'000ms);
}

TEST(Updater, UnavailableWaitsForAWakeAndWakesCoalesce) {
  Harness h;
  h.outcomes = {UpdateStatus::unavailable("Updates are managed by your organization."), UpdateStatus::up_to_date()};
  int waits = 0;
  h.clock.on_wait = [&] {
    if (++waits == 50) {
      // Three requests during one wait leave one wake pending.
      EXPECT_TRUE(h.loop.wake->wake());
      EXPECT_FALSE(h.loop.wake->wake());
      EXPECT_FALSE(h.loop.wake->wake());
    }
  };
  run_updater(h.loop);
  EXPECT_EQ(h.passes, 3u);  // the wake ran one pass; the third closed the loop
  auto sent = h.drain();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, Kind::Unavailable);
  // No timed pass followed: 49 slices passed before the wake.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(h.pass_times[1] - h.pass_times[0]).count(), 49 * 300);
}

TEST(Updater, StopsWhenTheWindowIsGone) {
  Harness h;
  h.outcomes = {UpdateStatus::up_to_date(), UpdateStatus::up_to_date()};
  h.loop.statuses->close_receiver();
  run_updater(h.loop);
  EXPECT_EQ(h.passes, 1u);
  // Progress that cannot be delivered ends the pass's loop too.
  Harness p;
  p.loop.check = [&](const UpdateInstallation&, const std::function<bool(UpdateStatus)>& progress) {
    ++p.passes;
    p.loop.statuses->close_receiver();
    EXPECT_FALSE(progress(UpdateStatus::downloading(10, "2.0")));
    return UpdateStatus::ready("2.0", "");
  };
  run_updater(p.loop);
  EXPECT_EQ(p.passes, 1u);
}

TEST(Updater, DelaysAndPrompts) {
  EXPECT_FALSE(update_delay(UpdateStatus::unavailable("x"), 0));
  EXPECT_EQ(update_delay(UpdateStatus::ready("1", ""), 0), 3600s);
  EXPECT_EQ(update_delay(UpdateStatus::failed("x"), 4), 2400s);
  EXPECT_EQ(update_delay(UpdateStatus::failed("x"), 50), 3600s);

  EXPECT_FALSE(update_result_prompt(UpdateStatus::downloading(3, "2"), "1"));
  EXPECT_EQ(update_result_prompt(UpdateStatus::up_to_date(), "1.0"),
            (UpdatePrompt{false, "Korvell is up to date", "Version 1.0", {"OK"}}));
  EXPECT_EQ(update_result_prompt(UpdateStatus::unavailable("Updates are managed by your organization."), "1")->title,
            "No update installed");
  EXPECT_EQ(update_result_prompt(UpdateStatus::ready("2.0", "Faster."), "1"),
            (UpdatePrompt{false,
                          "Korvell 2.0 is ready",
                          "Faster.\n\nRestart Korvell to install it.",
                          {"Restart", "What's new", "Later"}}));
  EXPECT_EQ(update_result_prompt(UpdateStatus::ready("2.0", ""), "1")->detail, "Restart Korvell to install it.");
  EXPECT_EQ(update_result_prompt(UpdateStatus::download_available("2.0", "u"), "1")->answers,
            (std::vector<std::string>{"Download", "Later"}));
}

TEST(Updater, FeedFollowsTheSavedChannel) {
  EXPECT_EQ(update_feed("https://releases.example/", false),
            (UpdateFeed{"https://releases.example/stable/latest/latest.json", false}));
  EXPECT_TRUE(update_feed("https://releases.example", true).beta_allowed);
}

TEST(Updater, OnlyACopyInTheInstalledPrefixUpdatesInPlace) {
  const auto root = std::filesystem::temp_directory_path() / ("korvell-updater-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "prefix/Korvell.app/bin");
  std::filesystem::create_directories(root / "build/Korvell.app/bin");
  int taken = 0;
  auto facts = [&](std::filesystem::path exe) {
    InstallationFacts f;
    f.executable = exe;
    f.installed_prefix = root / "prefix";
    f.bundle_of = [](const std::filesystem::path& e) -> std::optional<std::filesystem::path> {
      return e.parent_path().parent_path();
    };
    f.updates_dir = [&]() -> std::optional<std::filesystem::path> { return root / "updates"; };
    f.replaceable = [](const auto&, const auto&) { return true; };
    f.take_startup_failure = [&]() -> std::optional<std::string> {
      if (taken++ > 0) return std::nullopt;
      return "The update couldn't be installed.";
    };
    return f;
  };
  auto from_build = find_update_installation(facts(root / "build/Korvell.app/bin/korvell"));
  ASSERT_TRUE(std::holds_alternative<UpdateNotInstalled>(from_build));
  EXPECT_EQ(std::get<UpdateNotInstalled>(from_build).reason, kUpdateReasonNotInstalled);
  // A failed start-up apply is reported once, on the first pass.
  auto first = find_update_installation(facts(root / "prefix/Korvell.app/bin/korvell"));
  ASSERT_TRUE(std::holds_alternative<UpdatePassFixed>(first));
  EXPECT_EQ(std::get<UpdatePassFixed>(first).outcome.kind, Kind::Failed);
  EXPECT_TRUE(std::holds_alternative<UpdateInstalled>(
      find_update_installation(facts(root / "prefix/Korvell.app/bin/korvell"))));
  auto no_folder = facts(root / "prefix/Korvell.app/bin/korvell");
  no_folder.updates_dir = [] { return std::optional<std::filesystem::path>(); };
  auto fixed = find_update_installation(no_folder);
  ASSERT_TRUE(std::holds_alternative<UpdatePassFixed>(fixed));
  EXPECT_EQ(std::get<UpdatePassFixed>(fixed).outcome.message, kUpdateFolderUnusable);
  EXPECT_FALSE(path_is_under(root / "prefix-other/x", root / "prefix"));
  EXPECT_TRUE(path_is_under(root / "prefix/x", root / "prefix/"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace korvell::gpui
