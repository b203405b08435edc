#include "gpui/widgets/app/application.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTextEdit>

#include "desktop_runtime/event_log/event_log.hpp"
#include "desktop_runtime/star_prompt/star_prompt_state.hpp"
#include "desktop_runtime/telemetry/telemetry_client.hpp"
#include "desktop_runtime/update/staged_update_install.hpp"
#include "gpui/core/app/help_links.hpp"
#include "gpui/core/app/program_info.hpp"
#include "gpui/core/commands/menu_bar.hpp"
#include "gpui/core/deep_links/instance_message.hpp"
#include "gpui/core/updates/runtime_updater.hpp"
#include "gpui/widgets/notifications/dbus_notification_service.hpp"

namespace korvell::gpui {

namespace rt = desktop_runtime;

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QWidget* front_window() { return QApplication::activeWindow(); }

// The widget set's text input actions on the focused input.
void text_input_action(std::string_view action) {
  QWidget* focus = QApplication::focusWidget();
  auto run = [&](auto* input) {
    if (action == input_action::kUndo) input->undo();
    if (action == input_action::kRedo) input->redo();
    if (action == input_action::kCut) input->cut();
    if (action == input_action::kCopy) input->copy();
    if (action == input_action::kPaste) input->paste();
    if (action == input_action::kSelectAll) input->selectAll();
  };
  if (auto* line = qobject_cast<QLineEdit*>(focus)) run(line);
  if (auto* text = qobject_cast<QTextEdit*>(focus)) run(text);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) run(plain);
}

ShellServices services_for(const LaunchData& launch, const MainWindowData& data, Platform* platform, KeyRouter* keys) {
  ShellServices services;
  services.data_folder = launch.data_folder;
  services.platform = platform;
  services.keys = keys;
  services.invite_codes = data.invite_codes;
  services.interface_links = data.interface_links;
  services.sign_in_slot = data.sign_in_slot;
  services.notifications = std::make_shared<DbusNotificationService>();
  services.consent.prompt_needed = [] {
    auto client = rt::process_telemetry();
    return client != nullptr && client->status().consent_prompt_needed;
  };
  services.consent.record = [](bool granted) { (void)rt::set_telemetry_consent(granted); };
  services.track_surface = [](std::string_view surface) {
    rt::track_event(rt::telemetry_event("surface_opened", {{"surface", std::string(surface)}}));
  };
  if (launch.data_folder) {
    services.open_workspace = [folder = *launch.data_folder] { return open_active_workspace(folder); };
  }
  services.list_tables = [](WorkspaceSession& session) { return list_tables(session); };
  services.list_interfaces = [](WorkspaceSession& session) { return list_workspace_interfaces(session); };
  services.star_prompt.evaluate = [] { return rt::evaluate_star_prompt(); };
  services.star_prompt.is_open = [] { return rt::star_prompt_open(); };
  services.star_prompt.starred = [](bool title_bar) {
    rt::update_star_prompt(title_bar ? rt::StarClickSurface::title_bar : rt::StarClickSurface::prompt);
  };
  services.star_prompt.later = [] { rt::snooze_star_prompt(rt::system_wall_clock()()); };
  services.star_prompt.never = [] { rt::dismiss_star_prompt(); };
  services.make_updater = [] { return runtime_updater_loop(); };
  services.downloads_folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return services;
}

}  // namespace

QRect main_window_geometry(std::optional<QRect> available) {
  if (!available) return QRect(0, 0, 1280, 820);
  const int w = std::min(1280, available->width());
  const int h = std::min(820, available->height());
  return QRect(available->x() + available->width() / 2 - w / 2, available->y() + available->height() / 2 - h / 2, w, h);
}

Application::Application(LaunchData launch, std::unique_ptr<Platform> platform)
    : launch_(std::move(launch)), platform_(std::move(platform)) {
  auto bindings = build_bindings(binding_table());
  if (!bindings) {
    // A binding that does not parse is a defect of the table.
    qFatal("korvell-gpui: the key binding table does not parse");
  }
  keys_ = std::make_unique<KeyRouter>(CommandRouter(std::move(*bindings)));
}

Application::~Application() = default;

ShellWindow* Application::shell_window() const {
  return main_window_ ? qobject_cast<ShellWindow*>(main_window_->centralWidget()) : nullptr;
}

void Application::bind_global_handlers() {
  auto& router = keys_->router();
  router.on_global("korvell::Quit", [] { QCoreApplication::quit(); });
  router.on_global("korvell::About", [this] {
    if (QWidget* w = front_window()) {
      platform_->prompt(w, PromptLevel::Info, q(kAboutTitle),
                        QString::fromStdString(about_text(agent_runtime_manifest())), {"OK"}, {});
    }
  });
  router.on_global("korvell::MinimizeWindow", [] {
    if (QWidget* w = front_window()) w->showMinimized();
  });
  router.on_global("korvell::ZoomWindow", [] {
    if (QWidget* w = front_window()) w->isMaximized() ? w->showNormal() : w->showMaximized();
  });
  router.on_global("korvell::ContactSupport", [this] {
    platform_->open_url(QString::fromStdString(contact_support_url(help_addresses().support_mailbox)));
  });
  router.on_global("korvell::ReportSecurityIssue", [this] {
    platform_->open_url(QString::fromStdString(security_report_url(help_addresses().security_mailbox)));
  });
  router.on_global("korvell::WhatsNew", [this] {
    platform_->open_url(QString::fromStdString(release_notes_url(help_addresses().web_site)));
  });
  router.on_global("korvell::StarOnGitHub", [this] { platform_->open_url(q(help_addresses().project_page)); });
  router.on_global("korvell::ThirdPartyNotices", [this] {
    QWidget* w = front_window();
    if (w == nullptr) return;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::optional<std::filesystem::path> bundle = ec ? std::nullopt : rt::app_bundle_path(exe);
    if (bundle && std::filesystem::exists(*bundle / kNoticesFile, ec)) {
      platform_->open_file(QString::fromStdString((*bundle / kNoticesFile).string()));
    } else {
      platform_->prompt(w, PromptLevel::Info, q(kNoticesTitle), q(kNoticesDetail), {"OK"}, {});
    }
  });
  for (auto action : {input_action::kUndo, input_action::kRedo, input_action::kCut, input_action::kCopy,
                      input_action::kPaste, input_action::kSelectAll}) {
    router.on_global(std::string(action), [action] { text_input_action(action); });
  }
}

bool Application::launch() {
  bind_global_handlers();
  qApp->installEventFilter(keys_.get());
  if (!open_main_window()) return false;
  launch_.deep_link_batches.set_waker([this] {
    QMetaObject::invokeMethod(
        this, [this] { pump_deep_links(); }, Qt::QueuedConnection);
  });
  report_launch();
  return true;
}

bool Application::open_main_window() {
  auto* window = new QMainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName("main-window");
  window->setWindowTitle("Korvell");
  window->setMinimumSize(1024, 720);
  QScreen* screen = QGuiApplication::primaryScreen();
  window->setGeometry(main_window_geometry(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
  auto bindings = keys_->router().bindings();
  for (const auto& menu : menu_bar()) {
    QMenu* m = window->menuBar()->addMenu(q(menu.title));
    for (const auto& entry : menu.entries) {
      if (entry.is_separator()) {
        m->addSeparator();
        continue;
      }
      // The key cap is shown after a tab; the key itself goes through the router.
      const std::string cap = menu_key_cap(bindings, entry.action);
      QAction* action = m->addAction(q(entry.title) + (cap.empty() ? QString() : "\t" + QString::fromStdString(cap)));
      action->setObjectName(q(entry.action));
      std::string name(entry.action);
      connect(action, &QAction::triggered, this, [this, name] { keys_->dispatch_action(name); });
    }
  }
  auto* shell = new ShellWindow(services_for(launch_, launch_.window_data, platform_.get(), keys_.get()));
  window->setCentralWidget(shell);
  window->show();
  shell->setFocus();
  main_window_ = window;
  return true;
}

void Application::pump_deep_links() {
  while (auto batch = launch_.deep_link_batches.try_receive()) {
    dispatch_deep_link(launch_.deep_link_context, std::move(*batch));
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) {
        w->raise();
        w->activateWindow();
      }
    }
  }
}

void Application::on_open_urls(LinkBatch urls) { dispatch_deep_link(launch_.deep_link_context, std::move(urls)); }

void Application::on_reopen() {
  bool any = false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || qobject_cast<QMainWindow*>(w) == nullptr) continue;
    any = true;
    w->showNormal();
    w->raise();
    w->activateWindow();
  }
  if (!any && !open_main_window()) rt::append_event_log("window not reopened");
}

void Application::before_quit() {
  if (auto* shell = shell_window()) shell->flush_preferences();
}

void Application::report_launch() {
  const auto now = std::chrono::steady_clock::now();
  const auto duration = now > launch_.started_at ? now - launch_.started_at : std::chrono::nanoseconds(0);
  auto client = rt::process_telemetry();
  if (!client) return;
  // While consent is still to be asked, the launch waits in the client.
  if (client->status().consent_prompt_needed) {
    client->set_pending_app_started(std::chrono::duration_cast<std::chrono::nanoseconds>(duration));
    return;
  }
  client->track(rt::app_started_event(std::chrono::duration_cast<std::chrono::nanoseconds>(duration)));
}

bool Application::listen_for_instances(const std::filesystem::path& data_folder) {
  const QString path = QString::fromStdString((data_folder / kInstanceSocketName).string());
  // The instance lock is ours, so a socket file left here is stale.
  QLocalServer::removeServer(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(path)) {
    rt::append_event_log("[korvell-instance] links from other copies are not received: " +
                         server_.errorString().toStdString());
    return false;
  }
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      socket->setProperty("buffer", QByteArray());
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_instance_message(socket); });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return true;
}

void Application::read_instance_message(QLocalSocket* socket) {
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  if (static_cast<std::size_t>(buffer.size()) > kMaxInstanceMessageBytes) {
    socket->abort();
    return;
  }
  socket->setProperty("buffer", buffer);
  if (!buffer.endsWith("end\n")) return;
  auto message = decode_instance_message(std::string_view(buffer.constData(), static_cast<std::size_t>(buffer.size())));
  socket->disconnectFromServer();
  if (!message) return;
  if (message->reopen) on_reopen();
  if (!message->links.empty()) on_open_urls(std::move(message->links));
}

}  // namespace korvell::gpui
