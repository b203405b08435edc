#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gpui/core/network/network_watch.hpp"
#include "gpui/core/notifications/agent_notifier.hpp"

namespace korvell::gpui {
namespace {

TEST(NetworkWatch, NoticeWhenTheAddressesChangeAndOneIsPresent) {
  const ProbePair offline{};
  const ProbePair home{Ipv4{192, 168, 1, 5}, std::nullopt};
  const ProbePair cafe{Ipv4{10, 0, 0, 7}, std::nullopt};
  const ProbePair v6{Ipv4{192, 168, 1, 5}, Ipv6{0x20, 0x01}};
  EXPECT_TRUE(should_post_notice(home, cafe));
  EXPECT_FALSE(should_post_notice(home, home));
  EXPECT_FALSE(should_post_notice(home, offline));
  EXPECT_TRUE(should_post_notice(offline, home));
  EXPECT_TRUE(should_post_notice(home, v6));

  auto [tx, rx] = NetworkNoticeChannel::make(1);
  auto stop = std::make_shared<NetworkWatchStop>();
  int calls = 0;
  // The answers change every probe; the single slot keeps one notice.
  ASSERT_FALSE(start_network_watch(stop, tx, [&calls] {
    ++calls;
    return ProbePair{Ipv4{10, 0, 0, static_cast<std::uint8_t>(calls)}, std::nullopt};
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  stop->stop.store(true);
  EXPECT_TRUE(rx.try_receive());
  EXPECT_FALSE(rx.try_receive());
  const auto before = network_generation();
  on_network_change();
  EXPECT_EQ(network_generation(), before + 1);
}

class HeldNotification : public NotificationService {
 public:
  NotificationResponse post_and_wait(const std::string& title, const std::string& message) override {
    std::unique_lock lock(mutex);
    titles.push_back(title);
    messages.push_back(message);
    released.wait(lock, [this] { return answer.has_value(); });
    auto a = *answer;
    answer.reset();
    return a;
  }
  void answer_with(NotificationResponse r) {
    std::lock_guard lock(mutex);
    answer = r;
    released.notify_all();
  }
  std::mutex mutex;
  std::condition_variable released;
  std::optional<NotificationResponse> answer;
  std::vector<std::string> titles, messages;
};

TEST(AgentNotifier, OneNotificationAtATimeAndAClickReportsTheChat) {
  auto service = std::make_shared<HeldNotification>();
  auto [tx, rx] = BoundedChannel<std::string>::make(1);
  AgentNotifier notifier(service, tx);
  notifier.post_agent_notice("Codex finished", "chat-1");
  notifier.post_agent_notice("Codex needs your approval", "chat-2");  // dropped: one is on screen
  auto wait_until = [](auto done) {
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  wait_until([&] {
    std::lock_guard lock(service->mutex);
    return !service->titles.empty();
  });
  service->answer_with(NotificationResponse::Clicked);
  wait_until([&] { return !notifier.busy(); });
  wait_until([&] { return !rx.is_closed(); });
  std::optional<std::string> clicked;
  wait_until([&] { return (clicked = rx.try_receive()).has_value(); });
  EXPECT_EQ(clicked, "chat-1");
  notifier.post_agent_notice("Codex finished", "chat-3");
  wait_until([&] {
    std::lock_guard lock(service->mutex);
    return service->titles.size() == 2;
  });
  service->answer_with(NotificationResponse::Dismissed);
  wait_until([&] { return !notifier.busy(); });
  std::lock_guard lock(service->mutex);
  EXPECT_EQ(service->titles, (std::vector<std::string>{"Codex finished", "Codex finished"}));
  EXPECT_EQ(service->messages[0], "Open the chat in Korvell.");
  EXPECT_FALSE(rx.try_receive());
}

}  // namespace
}  // namespace korvell::gpui
