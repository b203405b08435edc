// Notifications through the freedesktop notification service on the session
// bus: the notification is posted with its default action (a click on it)
// and the thread waits for ActionInvoked or NotificationClosed. Without a
// session bus nothing is shown and this is logged once.
#pragma once

#include "gpui/core/notifications/agent_notifier.hpp"

namespace korvell::gpui {

class DbusNotificationService : public NotificationService {
 public:
  NotificationResponse post_and_wait(const std::string& title, const std::string& message) override;
};

}  // namespace korvell::gpui
