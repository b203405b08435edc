#include "gpui/core/notifications/agent_notifier.hpp"

#include <thread>

#include "gpui/core/app/program_info.hpp"

namespace korvell::gpui {

void AgentNotifier::post_agent_notice(std::string text, std::string chat_id) {
  if (busy_->exchange(true)) return;
  try {
    std::thread([service = service_, notices = notices_, busy = busy_, text = std::move(text),
                 chat_id = std::move(chat_id)]() mutable {
      name_current_thread(thread_name::kAgentNotice);
      const NotificationResponse response =
          service ? service->post_and_wait(text, std::string(kNoticeMessage)) : NotificationResponse::Failed;
      busy->store(false);
      if (response == NotificationResponse::Clicked) (void)notices.try_send(std::move(chat_id));
    }).detach();
  } catch (const std::system_error&) {
    busy_->store(false);
  }
}

}  // namespace korvell::gpui
