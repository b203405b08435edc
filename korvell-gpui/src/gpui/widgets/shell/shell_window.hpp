// The main window's root widget ("korvell-shell"): it owns the Shell state,
// the window's background executor, modal stack and timers, and applies the
// view model of each coalesced refresh to its thin child widgets. Every
// click, command and finished task changes the Shell and calls refresh().
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "gpui/core/commands/command_router.hpp"
#include "gpui/core/deep_links/deep_link_dispatch.hpp"
#include "gpui/core/network/network_watch.hpp"
#include "gpui/core/notifications/agent_notifier.hpp"
#include "gpui/core/shell/shell_commands.hpp"
#include "gpui/core/shell/shell_state.hpp"
#include "gpui/core/updates/updater.hpp"
#include "gpui/core/workspace/workspace_adapter.hpp"
#include "gpui/widgets/executor/background_executor.hpp"

namespace korvell::gpui {

class KeyRouter;
class ModalStack;
class Platform;
class TitleBar;
class Sidebar;
class TabStrip;
class StatusBar;
class AgentPanel;
class ToastLayer;
class MainArea;
class CommandPaletteDialog;
class ClickAwayLayer;
struct PaletteEntry;

// The analytics consent as the privacy prompt needs it.
struct ConsentService {
  std::function<bool()> prompt_needed;
  std::function<void(bool granted)> record;
};

// The star prompt's stored state (the runtime's process-wide record).
struct StarPromptService {
  std::function<bool()> evaluate;               // once per window: show the prompt card
  std::function<bool()> is_open;                // the title bar's star button
  std::function<void(bool title_bar)> starred;  // from the title bar or the card
  std::function<void()> later;
  std::function<void()> never;
};

// What the root view receives from process start and the application.
struct ShellServices {
  std::optional<std::filesystem::path> data_folder;
  Platform* platform = nullptr;
  KeyRouter* keys = nullptr;
  TextChannel::Receiver invite_codes;
  TextChannel::Receiver interface_links;
  std::shared_ptr<SignInSlot> sign_in_slot;
  std::shared_ptr<NotificationService> notifications;
  ConsentService consent;
  // Records "surface_opened" for a page (no-op without analytics).
  std::function<void(std::string_view surface)> track_surface;
  std::function<std::expected<OpenedWorkspace, WorkspaceOpenFailure>()> open_workspace;
  std::function<std::expected<std::vector<TableEntry>, WorkspaceOpenFailure>(WorkspaceSession&)> list_tables;
  std::function<std::expected<std::vector<InterfaceListEntry>, std::string>(WorkspaceSession&)> list_interfaces;
  bool start_network_watch = true;
  StarPromptService star_prompt;
  // The updater thread's passes; none: no updater (tests give a fake).
  std::function<UpdaterLoop()> make_updater;
  // Writes the diagnostic bundle off the main thread; true when written.
  std::function<bool(const std::filesystem::path&, std::shared_ptr<WorkspaceSession>)> write_diagnostic_bundle;
  QString downloads_folder;
};

class ShellWindow : public QWidget {
  Q_OBJECT
 public:
  ShellWindow(ShellServices services, QWidget* parent = nullptr);
  ~ShellWindow() override;

  Shell& shell() { return shell_; }
  const Shell& shell() const { return shell_; }
  ModalStack* modals() const { return modals_; }
  BackgroundExecutor& executor() { return executor_; }
  AgentNotifier* agent_notifier() const { return notifier_.get(); }

  // Asks for one refresh on the next turn of the event loop (several calls
  // in one turn give one refresh).
  void refresh();
  // The refresh itself, at once (tests).
  void refresh_now();
  // Whether the registry has been applied (opened or failed).
  bool workspace_settled() const { return !shell_.workspace_loading; }
  // Writes a pending preferences save now (the quit hook).
  void flush_preferences();
  // The handlers of the Shell's own commands, attached to this widget.
  const ActionHandlers& handlers() const { return handlers_; }
  // A click on an element of the window, by id (also the tests' entry).
  void on_element(const QString& id, const QString& arg);

  // The command palette: opened or closed by its command.
  void toggle_palette();
  CommandPaletteDialog* palette_dialog() const;
  void run_palette_entry(const PaletteEntry& entry);
  // Updates: a check the user asked for, and the restart into a staged release.
  void check_for_updates_now();
  void restart_to_update();
  void apply_update_status(UpdateStatus status);
  void create_diagnostic_bundle();

 signals:
  void refreshed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build_handlers();
  void run_command(Command command);
  void start_workspace_open();
  void start_tables_refresh();
  void drain_deep_link_queues();
  void drain_agent_notices();
  void on_page_viewed(std::optional<ShellPage> page);
  void show_privacy_prompt();
  void schedule_prefs_save(WindowPrefs prefs);
  void start_updater();
  void drain_update_statuses();
  void dispatch_global(std::string_view action);
  std::optional<std::filesystem::path> prefs_path() const;

  ShellServices services_;
  Shell shell_;
  BackgroundExecutor executor_;
  ActionHandlers handlers_;
  bool refresh_pending_ = false;
  QTimer prefs_timer_;
  std::optional<WindowPrefs> pending_prefs_;
  std::unique_ptr<AgentNotifier> notifier_;
  TextChannel::Receiver agent_notices_;
  std::shared_ptr<NetworkWatchStop> network_stop_;
  NetworkNoticeChannel::Receiver network_notices_;
  std::shared_ptr<UpdateWake> update_wake_;
  std::shared_ptr<UpdateStatusQueue> update_queue_;

  TitleBar* title_bar_;
  Sidebar* sidebar_;
  TabStrip* tab_strip_;
  MainArea* main_area_;
  AgentPanel* agent_panel_;
  StatusBar* status_bar_;
  ClickAwayLayer* click_away_;
  ToastLayer* toasts_;
  ModalStack* modals_;
};

}  // namespace korvell::gpui
