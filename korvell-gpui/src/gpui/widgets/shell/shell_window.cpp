#include "gpui/widgets/shell/shell_window.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "desktop_runtime/diagnostics/diagnostic_bundle.hpp"
#include "desktop_runtime/event_log/event_log.hpp"
#include "gpui/core/app/diagnostic_bundle_flow.hpp"
#include "gpui/core/app/program_info.hpp"
#include "gpui/core/commands/binding_table.hpp"
#include "gpui/core/palette/palette_run.hpp"
#include "gpui/core/shell/agent_drafts.hpp"
#include "gpui/core/shell/frame_views.hpp"
#include "gpui/core/shell/tab_order.hpp"
#include "gpui/core/shell/tables_home.hpp"
#include "gpui/core/shell/window_layout.hpp"
#include "gpui/core/shell/workspace_install.hpp"
#include "gpui/core/updates/restart_to_update.hpp"
#include "gpui/widgets/commands/key_router.hpp"
#include "gpui/widgets/modal/modal_stack.hpp"
#include "gpui/widgets/palette/command_palette.hpp"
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
    Command::CheckForUpdates,
    Command::CreateDiagnosticBundle,
};

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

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
  status_bar_ = new StatusBar(on_event, this);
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
  click_away_ = new ClickAwayLayer(on_event, this);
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

  if (services_.star_prompt.evaluate) shell_.star_prompt_offered = services_.star_prompt.evaluate();
  if (services_.star_prompt.is_open) shell_.star_prompt_open = services_.star_prompt.is_open();
  if (services_.make_updater) start_updater();

  start_workspace_open();
  QTimer::singleShot(0, this, [this] { show_privacy_prompt(); });
  setFocus();
  refresh();
}

ShellWindow::~ShellWindow() {
  if (network_stop_) network_stop_->stop.store(true);
  if (update_wake_) update_wake_->close();
  if (update_queue_) update_queue_->close_receiver();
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
      if (outcome.open_palette) toggle_palette();
      if (outcome.check_for_updates) check_for_updates_now();
      if (outcome.diagnostic_bundle) create_diagnostic_bundle();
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
  KeyCapOf key_cap = [this](std::string_view action) {
    return services_.keys != nullptr ? menu_key_cap(services_.keys->router().bindings(), action) : std::string();
  };
  title_bar_->apply(render_title_bar(shell_, key_cap));
  sidebar_->setVisible(view.sidebar_open);
  sidebar_->apply(render_sidebar(shell_, kProgramVersion));
  tab_strip_->apply(view);
  if (main_area_->apply(view, shell_)) start_tables_refresh();
  agent_panel_->setVisible(view.agent.open);
  agent_panel_->apply(view.agent);
  status_bar_->apply(render_status_bar(shell_));
  click_away_->apply(view.click_away);
  if (view.click_away) modals_->raise();  // dialogs stay above the layer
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
  // Title bar buttons do what their commands do.
  static const std::map<QString, Command> kTitleCommands{
      {"sidebar", Command::ToggleSidebar},
      {"enrichments", Command::ToggleEnrichments},
      {"integrations", Command::ToggleIntegrations},
      {"interfaces", Command::ToggleInterfaces},
      {"version-control", Command::ToggleVersionControl},
      {"agent", Command::ToggleAgent},
      {"settings", Command::ToggleSettings},
  };
  if (auto it = kTitleCommands.find(id); it != kTitleCommands.end()) return run_command(it->second);
  if (id == "sidebar-version-check") return check_for_updates_now();
  if (id == "sidebar-update-restart" || id == "status-update") return restart_to_update();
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
    shell_.expired_workspace_notice.reset();
    shell_.kept_copy_notice.reset();
    shell_.sidebar_error_kind.reset();
  } else if (id == "form-click-away") {
    shell_.panel_flags.fields = shell_.panel_flags.filter = shell_.panel_flags.sort = false;
  } else if (id == "sidebar-update-later") {
    shell_.update_card_dismissed = true;
  } else if (id == "status-update-download") {
    if (services_.platform != nullptr && shell_.update_status.kind == UpdateStatus::Kind::DownloadAvailable) {
      services_.platform->open_url(QString::fromStdString(shell_.update_status.url));
    }
  } else if (id == "status-update-failed") {
    // A new check when an updater runs, without a result prompt.
    if (update_wake_) update_wake_->wake();
  } else if (id == "status-interfaces") {
    shell_.interface_error.reset();
    shell_.pending_interface.reset();
    on_page_viewed(show_page(shell_, ShellPage::Interfaces));
  } else if (id == "status-commit") {
    on_page_viewed(show_page(shell_, ShellPage::VersionControl));
  } else if (id == "star-on-github") {
    shell_.star_prompt_offered = false;
    if (services_.star_prompt.starred) services_.star_prompt.starred(true);
    shell_.star_prompt_open = services_.star_prompt.is_open ? services_.star_prompt.is_open() : false;
    if (services_.platform != nullptr) services_.platform->open_url(qs(help_addresses().project_page));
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
    if (id == "star-prompt-star") {
      if (services_.star_prompt.starred) services_.star_prompt.starred(false);
      if (services_.platform != nullptr) services_.platform->open_url(qs(help_addresses().project_page));
    } else if (id == "star-prompt-later") {
      if (services_.star_prompt.later) services_.star_prompt.later();
    } else if (id == "star-prompt-never") {
      if (services_.star_prompt.never) services_.star_prompt.never();
    }
    if (services_.star_prompt.is_open) shell_.star_prompt_open = services_.star_prompt.is_open();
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

CommandPaletteDialog* ShellWindow::palette_dialog() const {
  return modals_->top() != nullptr ? qobject_cast<CommandPaletteDialog*>(modals_->top()) : nullptr;
}

void ShellWindow::toggle_palette() {
  if (modals_->contains("command-palette-dialog")) {
    modals_->close("command-palette-dialog");
    return;
  }
  close_popovers_for_palette(shell_);
  auto entries = build_palette_entries(palette_sources(shell_, now_utc_ms()));
  QPointer<ShellWindow> self(this);
  auto* dialog = new CommandPaletteDialog(
      std::move(entries),
      [self](PaletteEntry entry) {
        if (self) self->run_palette_entry(entry);
      },
      [self] {
        if (self) self->modals_->close("command-palette-dialog");
      });
  modals_->push(dialog);
  dialog->input()->setFocus();
  // Interfaces arrive from a background read; a closed palette drops them.
  if (auto session = shell_.workspace.session(); session && services_.list_interfaces) {
    QPointer<CommandPaletteDialog> target(dialog);
    using Listed = std::expected<std::vector<InterfaceListEntry>, std::string>;
    executor_.spawn<Listed>(
        this, [session, list = services_.list_interfaces] { return list(*session); },
        [target](Listed listed) {
          if (!target || !listed) return;
          std::vector<InterfacePaletteInfo> rows;
          for (auto& i : *listed) rows.push_back({std::move(i.id), std::move(i.name)});
          // "New interface" waits for the command that creates one.
          target->append_loaded(interface_palette_entries(rows, false));
        });
  }
  refresh();
}

void ShellWindow::dispatch_global(std::string_view action) {
  if (services_.keys != nullptr) services_.keys->dispatch_action(action, this);
}

void ShellWindow::run_palette_entry(const PaletteEntry& entry) {
  auto id = remember_palette_choice(shell_, entry.id, entry.title);
  if (!id) return refresh();
  if (auto action = palette_command_action(*id)) {
    if (services_.keys != nullptr) {
      services_.keys->dispatch_action(*action, this);
    } else if (auto command = command_from_name(*action)) {
      run_command(*command);
    }
    return refresh();
  }
  PaletteRun run = run_palette_command(shell_, *id);
  on_page_viewed(run.page_viewed);
  switch (run.effect) {
    case PaletteEffect::About:
      dispatch_global("korvell::About");
      break;
    case PaletteEffect::WhatsNew:
      dispatch_global("korvell::WhatsNew");
      break;
    case PaletteEffect::ContactSupport:
      dispatch_global("korvell::ContactSupport");
      break;
    case PaletteEffect::SecurityReport:
      dispatch_global("korvell::ReportSecurityIssue");
      break;
    case PaletteEffect::ThirdPartyNotices:
      dispatch_global("korvell::ThirdPartyNotices");
      break;
    case PaletteEffect::CheckForUpdates:
      check_for_updates_now();
      break;
    case PaletteEffect::DiagnosticBundle:
      create_diagnostic_bundle();
      break;
    case PaletteEffect::NewTable:
    case PaletteEffect::FocusGrid:
    case PaletteEffect::None:
      break;
  }
  refresh();
}

void ShellWindow::start_updater() {
  if (!services_.make_updater) return;
  if (update_wake_) update_wake_->close();
  if (update_queue_) update_queue_->close_receiver();
  UpdaterLoop loop = services_.make_updater();
  loop.wake = std::make_shared<UpdateWake>();
  loop.statuses = std::make_shared<UpdateStatusQueue>();
  try {
    std::thread([loop]() mutable {
      name_current_thread("korvell-updater");
      run_updater(std::move(loop));
    }).detach();
  } catch (const std::system_error&) {
    return;  // nothing stored; the next request tries again
  }
  update_wake_ = loop.wake;
  update_queue_ = loop.statuses;
  shell_.updater_running = true;
  update_queue_->set_waker(main_thread_waker(this, [](ShellWindow* w) { w->drain_update_statuses(); }));
}

void ShellWindow::drain_update_statuses() {
  if (!update_queue_) return;
  while (auto status = update_queue_->try_receive()) apply_update_status(std::move(*status));
}

void ShellWindow::apply_update_status(UpdateStatus status) {
  using Kind = UpdateStatus::Kind;
  if (status.kind == Kind::Failed) desktop_runtime::append_event_log("update failed: " + status.message);
  shell_.update_status = status;
  refresh();
  if (!shell_.report_next_update_result || status.kind == Kind::Idle || status.kind == Kind::Downloading) return;
  shell_.report_next_update_result = false;
  auto prompt = update_result_prompt(status, kProgramVersion);
  if (!prompt || services_.platform == nullptr) return;
  QStringList answers;
  for (const auto& a : prompt->answers) answers << QString::fromStdString(a);
  QPointer<ShellWindow> self(this);
  services_.platform->prompt(
      this, prompt->warning ? PromptLevel::Warning : PromptLevel::Info, QString::fromStdString(prompt->title),
      QString::fromStdString(prompt->detail), answers, [self, status](int answer) {
        if (!self || self->services_.platform == nullptr) return;
        if (status.kind == Kind::Ready) {
          if (answer == 0 && restart_still_wanted(self->shell_)) self->services_.platform->restart_application();
          if (answer == 1) {
            self->services_.platform->open_url(qs(help_addresses().web_site) + "/docs/release-notes#v" +
                                               QString::fromStdString(status.version));
          }
        } else if (status.kind == Kind::DownloadAvailable && answer == 0) {
          self->services_.platform->open_url(QString::fromStdString(status.url));
        }
      });
}

void ShellWindow::check_for_updates_now() {
  shell_.report_next_update_result = true;
  if (update_wake_ && !update_wake_->closed()) {
    update_wake_->wake();  // a pending wake already covers this request
  } else {
    start_updater();
  }
  refresh();
}

void ShellWindow::restart_to_update() {
  const RestartDecision decision = restart_to_update_decision(shell_);
  if (decision == RestartDecision::Nothing || services_.platform == nullptr) return;
  if (decision == RestartDecision::RestartNow) return services_.platform->restart_application();
  QPointer<ShellWindow> self(this);
  services_.platform->prompt(this, PromptLevel::Warning, qs(kRestartWhileWorkingTitle), qs(kRestartWhileWorkingDetail),
                             {"Restart", "Cancel"}, [self](int answer) {
                               if (self && answer == 0 && restart_still_wanted(self->shell_)) {
                                 self->services_.platform->restart_application();
                               }
                             });
}

void ShellWindow::create_diagnostic_bundle() {
  if (services_.platform == nullptr) return;
  auto session = shell_.workspace.session();
  auto write = services_.write_diagnostic_bundle;
  if (!write)
    write = [](const std::filesystem::path& path, std::shared_ptr<WorkspaceSession> s) {
      return write_diagnostic_bundle(path, s);
    };
  QPointer<ShellWindow> self(this);
  services_.platform->choose_save_path(
      this, services_.downloads_folder, qs(desktop_runtime::kSuggestedBundleName),
      [self, session, write](std::optional<QString> path) {
        if (!self || !path) return;  // cancelled: nothing is shown
        self->executor_.spawn<bool>(
            self.data(),
            [write, session, target = std::filesystem::path(path->toStdString())] { return write(target, session); },
            [self](bool saved) {
              if (!self || self->services_.platform == nullptr) return;
              if (saved) {
                self->services_.platform->prompt(
                    self, PromptLevel::Info, qs(kBundleSavedTitle),
                    QString::fromStdString(bundle_saved_detail(help_addresses().support_mailbox)), {"OK"}, {});
              } else {
                self->services_.platform->prompt(self, PromptLevel::Warning, qs(kBundleFailedTitle),
                                                 qs(kBundleFailedDetail), {"OK"}, {});
              }
            });
      });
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
