#include "gpui/widgets/notifications/dbus_notification_service.hpp"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>
#include <atomic>

#include "desktop_runtime/event_log/event_log.hpp"

namespace korvell::gpui {

namespace {

constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kInterface = "org.freedesktop.Notifications";
// A server that never answers must not keep the notifier busy for ever.
constexpr int kLongestWaitMs = 30 * 60 * 1000;

void log_once(const char* text) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) desktop_runtime::append_event_log(text);
}

// Receives the service's signals on the notice thread.
class Listener : public QObject {
  Q_OBJECT
 public:
  explicit Listener(uint id) : id_(id) {}
  NotificationResponse response = NotificationResponse::Dismissed;
  QEventLoop loop;

 public slots:
  void action_invoked(uint id, const QString& key) {
    if (id != id_) return;
    if (key == "default") response = NotificationResponse::Clicked;
    loop.quit();
  }
  void closed(uint id, uint) {
    if (id == id_) loop.quit();
  }

 private:
  uint id_;
};

}  // namespace

NotificationResponse DbusNotificationService::post_and_wait(const std::string& title, const std::string& message) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    log_once("[korvell-notice] no session bus: system notifications are off");
    return NotificationResponse::Failed;
  }
  QDBusInterface service(kService, kPath, kInterface, bus);
  QDBusReply<uint> reply =
      service.call("Notify", QString("Korvell"), uint(0), QString(), QString::fromStdString(title),
                   QString::fromStdString(message), QStringList{"default", "Open"}, QVariantMap{}, int(-1));
  if (!reply.isValid()) {
    log_once("[korvell-notice] the notification service refused a notification");
    return NotificationResponse::Failed;
  }
  Listener listener(reply.value());
  bus.connect(kService, kPath, kInterface, "ActionInvoked", &listener, SLOT(action_invoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, "NotificationClosed", &listener, SLOT(closed(uint, uint)));
  QTimer::singleShot(kLongestWaitMs, &listener.loop, &QEventLoop::quit);
  listener.loop.exec();
  bus.disconnect(kService, kPath, kInterface, "ActionInvoked", &listener, SLOT(action_invoked(uint, QString)));
  bus.disconnect(kService, kPath, kInterface, "NotificationClosed", &listener, SLOT(closed(uint, uint)));
  return listener.response;
}

}  // namespace korvell::gpui

#include "dbus_notification_service.moc"
