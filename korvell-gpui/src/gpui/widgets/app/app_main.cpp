#include "gpui/widgets/app/app_main.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/star_prompt/star_prompt_state.hpp"
#include "gpui/core/app/auth_resolve_helper.hpp"
#include "gpui/core/app/process_services.hpp"
#include "gpui/core/app/process_start.hpp"
#include "gpui/core/app/quit_watchdog.hpp"
#include "gpui/core/deep_links/instance_forwarding.hpp"
#include "gpui/widgets/app/application.hpp"

namespace korvell::gpui {

namespace {

[[noreturn]] void fatal_startup_error(std::string_view message) {
  std::cerr << kFatalPrefix << message << "\n";
  std::cerr.flush();
  quit_watchdog(1);
}

// With KORVELL_GRAB_WINDOW=<png> or KORVELL_QUIT_AFTER_FIRST_PAINT=1 the
// program ends right after the first paint of the window with its
// workspace opened (or failed), saving the picture when asked: the
// screenshot of CI and the start-up benchmark use it.
class FirstPaintProbe : public QObject {
 public:
  FirstPaintProbe(Application& app, QString grab_path) : app_(app), grab_path_(std::move(grab_path)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || done_) return false;
    ShellWindow* shell = app_.shell_window();
    if (shell == nullptr || watched != shell || !shell->workspace_settled()) return false;
    done_ = true;
    QTimer::singleShot(0, this, [this] {
      if (!grab_path_.isEmpty() && app_.main_window() != nullptr) app_.main_window()->grab().save(grab_path_, "PNG");
      QCoreApplication::quit();
    });
    return false;
  }

 private:
  Application& app_;
  QString grab_path_;
  bool done_ = false;
};

}  // namespace

void app_main(int argc, char** argv) {
  const auto started_at = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv, argv + argc);

  switch (helper_mode(args)) {
    case HelperMode::refuse:
      quit_watchdog(1);
    case HelperMode::run:
      quit_watchdog(auth_resolve_helper(std::cin, std::cout) ? 0 : 1);
    case HelperMode::none:
      break;
  }

  std::vector<std::string> links = collect_deep_links(args);
  auto [batch_tx, batch_rx] = LinkBatchChannel::make(kDeepLinkQueueBatches);

  std::optional<std::filesystem::path> data_folder;
  std::optional<platform::files::FileLock> instance;
  if (auto folder = desktop_runtime::app_data_dir()) {
    data_folder = *folder;
    auto lock = desktop_runtime::instance_lock(*folder);
    if (!lock) fatal_startup_error(kCouldNotLock);
    if (std::holds_alternative<desktop_runtime::HeldElsewhere>(*lock)) {
      if (forward_to_running_instance(*folder, InstanceMessage{links, true})) quit_watchdog(0);
      fatal_startup_error(kAlreadyOpen);
    }
    instance = std::move(std::get<platform::files::FileLock>(*lock));
    restrict_data_folder(*folder);
  }
  if (!links.empty()) (void)batch_tx.try_send(std::move(links));

  apply_staged_update(data_folder);
  start_crash_capture(data_folder);
  start_process_telemetry(data_folder);
  if (data_folder) desktop_runtime::load_star_prompt_state(*data_folder);
  (void)load_provider_packs();

  auto sign_in_slot = std::make_shared<SignInSlot>();
  auto [invite_tx, invite_rx] = TextChannel::make(1);
  auto [interface_tx, interface_rx] = TextChannel::make(1);

  QApplication qt(argc, argv);
  QApplication::setApplicationName("Korvell");
  QApplication::setDesktopFileName("korvell");
  LaunchData launch{std::move(batch_rx), MainWindowData{sign_in_slot, invite_rx, interface_rx},
                    DeepLinkContext{sign_in_slot, invite_tx, interface_tx}, started_at, data_folder};
  Application app(std::move(launch), std::make_unique<DesktopPlatform>());
  if (data_folder) app.listen_for_instances(*data_folder);

  std::unique_ptr<FirstPaintProbe> probe;
  const char* grab = std::getenv("KORVELL_GRAB_WINDOW");
  const char* quit_after = std::getenv("KORVELL_QUIT_AFTER_FIRST_PAINT");
  if ((grab != nullptr && *grab != '\0') || (quit_after != nullptr && std::string(quit_after) == "1")) {
    probe = std::make_unique<FirstPaintProbe>(app, grab != nullptr ? QString::fromLocal8Bit(grab) : QString());
    qt.installEventFilter(probe.get());
  }

  if (!app.launch()) fatal_startup_error(kWindowNotOpened);
  QObject::connect(&qt, &QCoreApplication::aboutToQuit, &app, [&app] { app.before_quit(); });
  QApplication::exec();
  app.before_quit();
  quit_watchdog(0);
}

}  // namespace korvell::gpui
