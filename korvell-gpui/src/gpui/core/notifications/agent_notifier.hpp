// System notifications for agent chats that need the user while the window
// is not active. At most one is on screen at a time: a notice that arrives
// while one is posted or waits for its answer is dropped. The notice thread
// ("korvell-notice") waits for the click or dismissal; a click sends the
// chat's id on the single-slot notice queue to the window.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "gpui/core/channels/bounded_channel.hpp"

namespace korvell::gpui {

inline constexpr std::string_view kNoticeMessage = "Open the chat in Korvell.";

enum class NotificationResponse { Clicked, Dismissed, Failed };

// The system's notification service: posts and waits for the answer.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual NotificationResponse post_and_wait(const std::string& title, const std::string& message) = 0;
};

class AgentNotifier {
 public:
  AgentNotifier(std::shared_ptr<NotificationService> service, BoundedChannel<std::string>::Sender notices)
      : service_(std::move(service)), notices_(std::move(notices)) {}

  // Returns at once; any thread.
  void post_agent_notice(std::string text, std::string chat_id);
  bool busy() const { return busy_->load(); }

 private:
  std::shared_ptr<NotificationService> service_;
  BoundedChannel<std::string>::Sender notices_;
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace korvell::gpui
