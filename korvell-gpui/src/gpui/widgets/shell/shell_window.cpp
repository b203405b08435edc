#include "gpui/widgets/shell/shell_window.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <chrono>

#include "desktop_runtime/event_log/event_log.hpp"
#include "gpui/core/app/program_info.hpp"
#include "gpui/core/shell/agent_drafts.hpp"
#include "gpui/core/shell/tables_home.hpp"
#include "gpui/core/shell/window_layout.hpp"
#include "gpui/core/shell/workspace_install.hpp"
#include "gpui/widgets/commands/key_router.hpp"
#include "gpui/widgets/modal/modal_stack.hpp"
#include "gpui/widgets/platform/platform.hpp"
#include "gpui/widgets/shell/main_area.hpp"
#include "gpui/widgets/shell/shell_regions.hpp"
#include "gpui/widgets/theme/qt_theme.hpp"
#include "model/attribution/clock.hpp"

namespace korvell::gpui {

namespace {

constexpr std::chrono::milliseconds kPrefsDebounce{300};

// Posts `fn` to the main thread; it runs only while the window lives.
template <typename F>
std::function<void()> main_thread_waker(ShellWindow* window, F fn) {
  QPointer<ShellWindow> guard(window);
  return [guard, fn] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, fn] {
          if (guard) fn(guard.data());
        },
        Qt::QueuedConnection);
  };
}

constexpr std::array kShellCommands{
    Command::ToggleSidebar,
    Command::ToggleAgent,
    Command::ToggleEnrichments,
    Command::ToggleIntegrations,
    Command::ToggleInterfaces,
    Command::ToggleVersionControl,
    Command::ToggleSettings,
    Command::ToggleCommandPalette,
    Command::ZoomIn,
    Command::ZoomOut,
    Command::ResetZoom,
    Command::FocusSearch,
    Command::OpenFilter,
    Command::OpenSort,
    Command::OpenFields,
    Command::CloseTab,
    Command::ClosePanel,
    Command::NextTableTab,
    Command::PrevTableTab,
    Command::MoveAgentTabLeft,
    Command::MoveAgentTabRight,
    Command::UndoTableChange,
    Command::RedoTableChange,
    Command::SelectAllRows,
};

std::int64_t now_utc_ms() { return model::now_utc_ms().value_or(0); }

}  // namespace

ShellWindow::ShellWindow(ShellServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), shell_(make_shell(read_window_prefs(services_.data_folder))) {
  setObjectName("korvell-shell");
  setProperty(kKeyContextProperty, "Shell");
  setAttribute(Qt::WA_StyledBackground, true);
  setFocusPolicy(Qt::StrongFocus);
  apply_theme(shell_.appearance, shell_.ui_zoom, shell_.link_color);

  auto on_event = [this](const QString& id, const QString& arg) { on_element(id, arg); };
  title_bar_ = new TitleBar(on_event, this);
  sidebar_ = new Sidebar(on_event, this);
  tab_strip_ = new TabStrip(on_event, this);
  main_area_ = new MainArea(on_event, this);
  agent_panel_ = new AgentPanel(on_event, this);
  status_bar_ = new StatusBar(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(title_bar_);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addWidget(sidebar_);
  auto* center = new QVBoxLayout;
  center->setSpacing(0);
  center->addWidget(tab_strip_);
  center->addWidget(main_area_, 1);
  row->addLayout(center, 1);
  row->addWidget(agent_panel_);
  column->addLayout(row, 1);
  column->addWidget(status_bar_);
  toasts_ = new ToastLayer(on_event, this);
  modals_ = new ModalStack(this);

  build_handlers();
  if (services_.keys != nullptr) services_.keys->attach(this, &handlers_);

  prefs_timer_.setSingleShot(true);
  prefs_timer_.setInterval(kPrefsDebounce);
  connect(&prefs_timer_, &QTimer::timeout, this, [this] {
    if (!pending_prefs_ || !prefs_path()) return;
    WindowPrefs record = std::move(*pending_prefs_);
    pending_prefs_.reset();
    executor_.spawn<bool>(
        this, [record, path = *prefs_path()] { return save_window_prefs(record, path); }, [](bool) {});
  });

  services_.invite_codes.set_waker(main_thread_waker(this, [](ShellWindow* w) { w->drain_deep_link_queues(); }));
  services_.interface_links.set_waker(main_thread_waker(this, [](ShellWindow* w) { w->drain_deep_link_queues(); }));

  auto [notice_tx, notice_rx] = TextChannel::make(1);
  agent_notices_ = std::move(notice_rx);
  notifier_ = std::make_unique<AgentNotifier>(services_.notifications, std::move(notice_tx));
  agent_notices_.set_waker(main_thread_waker(this, [](ShellWindow* w) { w->drain_agent_notices(); }));

  if (services_.start_network_watch) {
    auto [net_tx, net_rx] = NetworkNoticeChannel::make(1);
    network_notices_ = std::move(net_rx);
    network_stop_ = std::make_shared<NetworkWatchStop>();
    network_notices_.set_waker(main_thread_waker(this, [](ShellWindow* w) {
      while (w->network_notices_.try_receive()) on_network_change();
    }));
    if (auto failed = start_network_watch(network_stop_, std::move(net_tx))) {
      desktop_runtime::append_event_log("[korvell-network] network watch not started: " + *failed);
    }
  }

  start_workspace_open();
  QTimer::singleShot(0, this, [this] { show_privacy_prompt(); });
  setFocus();
  refresh();
}

ShellWindow::~ShellWindow() {
  if (network_stop_) network_stop_->stop.store(true);
  flush_preferences();
  executor_.wait_idle();
}

std::optional<std::filesystem::path> ShellWindow::prefs_path() const {
  if (!services_.data_folder) return std::nullopt;
  return *services_.data_folder / kPrefsFileName;
}

void ShellWindow::build_handlers() {
  for (Command command : kShellCommands) {
    handlers_.on(command_name(command), [this, command] {
      CommandOutcome outcome = apply_shell_command(shell_, command);
      if (!outcome.consumed) return false;
      if (outcome.zoom_changed) apply_theme(shell_.appearance, shell_.ui_zoom, shell_.link_color);
      on_page_viewed(outcome.page_viewed);
      if (outcome.focus_table_search) {
        refresh_now();
        if (auto* home = main_area_->tables_home()) home->search()->setFocus();
      }
      refresh();
      return true;
    });
  }
}

void ShellWindow::run_command(Command command) {
  if (const auto* handler = handlers_.find(command_name(command))) (*handler)();
}

void ShellWindow::on_page_viewed(std::optional<ShellPage> page) {
  if (page && services_.track_surface) services_.track_surface(page_surface_name(*page));
}

void ShellWindow::refresh() {
  if (refresh_pending_) return;
  refresh_pending_ = true;
  QTimer::singleShot(0, this, [this] { refresh_now(); });
}

void ShellWindow::refresh_now() {
  refresh_pending_ = false;
  const float width = static_cast<float>(std::max(this->width(), 1));
  Bookkeeping book = refresh_bookkeeping(shell_, width);
  if (book.save) schedule_prefs_save(std::move(*book.save));
  if (book.start_chat_list_load) {
    // No chat records are kept on this device yet: the list is empty.
    shell_.chat_list_loaded = true;
  }
  if (book.open_new_draft) open_new_draft_chat(shell_, *book.open_new_draft, now_utc_ms());

  const ShellView view = render_shell(shell_, width);
  title_bar_->apply(view);
  sidebar_->setVisible(view.sidebar_open);
  sidebar_->apply(view, shell_);
  tab_strip_->apply(view);
  if (main_area_->apply(view, shell_)) start_tables_refresh();
  agent_panel_->setVisible(view.agent.open);
  agent_panel_->apply(view.agent);
  status_bar_->apply(view, shell_);
  toasts_->apply(view.toasts);
  emit refreshed();
}

void ShellWindow::schedule_prefs_save(WindowPrefs prefs) {
  pending_prefs_ = std::move(prefs);
  prefs_timer_.start();  // restarting it is the debounce
}

void ShellWindow::flush_preferences() {
  prefs_timer_.stop();
  if (!pending_prefs_ || !prefs_path()) return;
  (void)save_window_prefs(*pending_prefs_, *prefs_path());
  pending_prefs_.reset();
}

void ShellWindow::start_workspace_open() {
  if (!services_.open_workspace) {
    report_workspace_open_failure(shell_, "Korvell could not find its data folder, so no workspace is open.");
    return;
  }
  using Outcome = std::expected<OpenedWorkspace, WorkspaceOpenFailure>;
  executor_.spawn<Outcome>(
      this, [open = services_.open_workspace] { return open(); },
      [this](Outcome outcome) {
        if (outcome) {
          install_open_workspace(shell_, std::move(outcome->session), std::move(outcome->tables));
        } else {
          report_workspace_open_failure(shell_, outcome.error().message);
        }
        refresh();
      });
}

void ShellWindow::start_tables_refresh() {
  auto session = shell_.workspace.session();
  if (!session || !services_.list_tables) return;
  using Outcome = std::expected<std::vector<TableEntry>, WorkspaceOpenFailure>;
  executor_.spawn<Outcome>(
      this, [session, list = services_.list_tables] { return list(*session); },
      [this](Outcome outcome) {
        if (!outcome) return;
        apply_table_update_times(shell_, *outcome);
        refresh();
      });
}

void ShellWindow::drain_deep_link_queues() {
  while (auto code = services_.invite_codes.try_receive()) on_page_viewed(apply_invite_code(shell_, std::move(*code)));
  while (auto id = services_.interface_links.try_receive())
    on_page_viewed(apply_interface_link(shell_, std::move(*id)));
  refresh();
}

void ShellWindow::drain_agent_notices() {
  while (auto chat_id = agent_notices_.try_receive()) {
    window()->raise();
    window()->activateWindow();
    shell_.agent_notice.reset();
    shell_.agent_panel_open = true;
    for (const auto& chat : shell_.chats) {
      if (chat.id == *chat_id) shell_.selected_chat = chat.id;
    }
  }
  refresh();
}

void ShellWindow::show_privacy_prompt() {
  if (!services_.consent.prompt_needed || !services_.consent.prompt_needed()) return;
  auto* modal = new QWidget;
  modal->setObjectName("privacy-modal");
  auto* col = new QVBoxLayout(modal);
  col->setContentsMargins(20, 18, 20, 18);
  auto* title = new QLabel("Share anonymous usage analytics?");
  title->setStyleSheet("font-size: 16px; font-weight: 600;");
  col->addWidget(title);
  auto* body = new QLabel(
      "Korvell can send which features you use, with counts in ranges. Never table data, names, files or your "
      "email. You can change this in Settings, Preferences.");
  body->setObjectName("privacy-modal-body");
  body->setWordWrap(true);
  col->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto answer = [this](bool granted) {
    if (services_.consent.record) services_.consent.record(granted);
    modals_->close("privacy-modal");
  };
  auto* decline = new QPushButton("Don't share");
  decline->setObjectName("privacy-decline");
  connect(decline, &QPushButton::clicked, this, [answer] { answer(false); });
  auto* allow = new QPushButton("Share");
  allow->setObjectName("privacy-allow");
  allow->setProperty("primary", true);
  connect(allow, &QPushButton::clicked, this, [answer] { answer(true); });
  row->addWidget(decline);
  row->addWidget(allow);
  col->addLayout(row);
  modals_->push(modal);
}

void ShellWindow::on_element(const QString& id, const QString& arg) {
  const std::string a = arg.toStdString();
  auto select_table = [this](const std::string& table_id) {
    const bool has_tab = std::any_of(shell_.tabs.begin(), shell_.tabs.end(), [&](const ShellTab& t) {
      const auto* table = std::get_if<TableTab>(&t);
      return table != nullptr && table->table_id == table_id;
    });
    if (!has_tab) shell_.tabs.push_back(TableTab{table_id});
    const auto& tables = shell_.workspace.tables;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (tables[i].id != table_id) continue;
      shell_.active_table = i;
      shell_.table_tab_selected = true;
      shell_.page = ShellPage::Tables;
      ++shell_.data_generation;
      shell_.commit_status.reset();
      remember_recent_table(shell_, table_id);
    }
  };
  if (id == "sidebar-toggle") return run_command(Command::ToggleSidebar);
  if (id == "agent-toggle") return run_command(Command::ToggleAgent);
  if (id == "settings-entry") return run_command(Command::ToggleSettings);
  if (id == "version-control-entry") return run_command(Command::ToggleVersionControl);
  if (id == "table-sidebar") {
    select_table(a);
  } else if (id == "tab-label" || id == "tab-close") {
    const bool close = id == "tab-close";
    if (a.starts_with("table:")) {
      const std::string table_id = a.substr(6);
      if (close) {
        const TableEntry* active = shell_.active_table_entry();
        const bool was_active = shell_.table_tab_selected && active != nullptr && active->id == table_id;
        std::erase_if(shell_.tabs, [&](const ShellTab& t) {
          const auto* table = std::get_if<TableTab>(&t);
          return table != nullptr && table->table_id == table_id;
        });
        if (was_active) shell_.table_tab_selected = false;
      } else {
        select_table(table_id);
      }
    } else if (a.starts_with("page:")) {
      const auto page = static_cast<ShellPage>(std::stoi(a.substr(5)));
      if (close) {
        close_page(shell_, page);
      } else {
        on_page_viewed(show_page(shell_, page));
      }
    }
  } else if (id == "sidebar-error-dismiss") {
    shell_.sidebar_error.reset();
    shell_.keep_sidebar_error = false;
  } else if (id == "agent-resize") {
    shell_.agent_panel_width = agent_panel_width_from_drag(static_cast<float>(width()), arg.toFloat());
  } else if (id == "agent-list-retry") {
    shell_.chat_list_error.reset();
    shell_.chat_list_load_started = false;
  } else if (id == "agent-enable-provider") {
    shell_.pending_settings_section = kSettingsSectionAgents;
    on_page_viewed(show_page(shell_, ShellPage::Settings));
  } else if (id == "agent-notice-open") {
    if (shell_.agent_notice) {
      const std::string chat = shell_.agent_notice->chat_id;
      shell_.agent_notice.reset();
      shell_.agent_panel_open = true;
      for (const auto& c : shell_.chats) {
        if (c.id == chat) shell_.selected_chat = chat;
      }
    }
  } else if (id == "agent-notice-dismiss") {
    shell_.agent_notice.reset();
  } else if (id == "agent-trash-undo" || id == "agent-trash-dismiss") {
    shell_.trash_undo_pending = false;
  } else if (id.startsWith("star-prompt-")) {
    shell_.star_prompt_offered = false;
    if (id == "star-prompt-star" && services_.platform != nullptr) {
      services_.platform->open_url(QString::fromUtf8(help_addresses().project_page.data(),
                                                     static_cast<int>(help_addresses().project_page.size())));
    }
  } else if (id == "export-cancel") {
    if (auto* running = std::get_if<ExportRunning>(&shell_.export_status)) running->job.stop->store(true);
  } else if (id == "export-reveal") {
    if (const auto* done = std::get_if<ExportDone>(&shell_.export_status); done != nullptr && services_.platform) {
      services_.platform->reveal_file(QString::fromStdString(done->path));
    }
  } else if (id == "export-dismiss") {
    shell_.export_status = ExportNone{};
  } else if (id == "table-error-dismiss") {
    shell_.table_error.reset();
  } else if (id == "run-error-dismiss") {
    shell_.run_error.reset();
  } else if (id == "record-view-close") {
    shell_.record_view.reset();
  } else if (id == "version-back") {
    shell_.version_preview.reset();
  }
  refresh();
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  toasts_->place();
  refresh();
}

void ShellWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  shell_.window_inactive = !isActiveWindow();
  if (isActiveWindow() && shell_.resume_on_activation) shell_.resume_on_activation = false;
}

}  // namespace korvell::gpui
