// The running application after process start: the launch step (theme, key
// bindings with the application-wide handlers, the main window with its
// menu bar), the deep-link pump, links and reopen requests forwarded by a
// second copy over the owner-only local socket, and the quit hook.
#pragma once

#include <QLocalServer>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "gpui/core/deep_links/deep_link_dispatch.hpp"
#include "gpui/widgets/commands/key_router.hpp"
#include "gpui/widgets/platform/platform.hpp"
#include "gpui/widgets/shell/shell_window.hpp"

namespace korvell::gpui {

// What the root view takes from process start.
struct MainWindowData {
  std::shared_ptr<SignInSlot> sign_in_slot;
  TextChannel::Receiver invite_codes;
  TextChannel::Receiver interface_links;
};

struct LaunchData {
  LinkBatchChannel::Receiver deep_link_batches;
  MainWindowData window_data;
  DeepLinkContext deep_link_context;
  std::chrono::steady_clock::time_point started_at;
  std::optional<std::filesystem::path> data_folder;
};

// Window size and origin: the smaller of 1280 x 820 and the screen's
// available area per axis, centred in it; 1280 x 820 at (0, 0) without one.
QRect main_window_geometry(std::optional<QRect> available);

class Application : public QObject {
  Q_OBJECT
 public:
  Application(LaunchData launch, std::unique_ptr<Platform> platform);
  ~Application() override;

  // The launch step; false when the main window could not be opened.
  bool launch();
  bool open_main_window();
  void on_open_urls(LinkBatch urls);
  void on_reopen();
  // Flushes the windows' pending preferences (the quit hook).
  void before_quit();

  QMainWindow* main_window() const { return main_window_; }
  ShellWindow* shell_window() const;
  KeyRouter& keys() { return *keys_; }
  Platform& platform() { return *platform_; }

  // Listens on ".instance.sock" in the data folder for a second copy.
  bool listen_for_instances(const std::filesystem::path& data_folder);

 private:
  void bind_global_handlers();
  void pump_deep_links();
  void report_launch();
  void read_instance_message(QLocalSocket* socket);

  LaunchData launch_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<KeyRouter> keys_;
  QPointer<QMainWindow> main_window_;
  QLocalServer server_;
};

}  // namespace korvell::gpui
