#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include "gpui/core/commands/binding_table.hpp"
#include "gpui/widgets/app/application.hpp"
#include "gpui/widgets/atoms/confirm_dialog.hpp"
#include "gpui/widgets/atoms/dropdown.hpp"
#include "gpui/widgets/commands/key_router.hpp"
#include "gpui/widgets/modal/modal_stack.hpp"
#include "gpui/widgets/palette/command_palette.hpp"
#include "gpui/widgets/platform/platform.hpp"
#include "gpui/widgets/shell/shell_window.hpp"

namespace korvell::gpui {
namespace {

class RecordingPlatform : public Platform {
 public:
  void prompt(QWidget*, PromptLevel, const QString& message, const QString& detail, const QStringList& buttons,
              std::function<void(int)>) override {
    prompts.push_back(message + "|" + detail + "|" + buttons.join(","));
  }
  bool open_url(const QString& url) override {
    urls.push_back(url);
    return true;
  }
  bool open_file(const QString&) override { return true; }
  void reveal_file(const QString& path) override { urls.push_back("reveal:" + path); }
  void choose_save_path(QWidget*, const QString& folder, const QString& name,
                        std::function<void(std::optional<QString>)> chosen) override {
    save_requests.push_back(folder + "|" + name);
    chosen(save_answer);
  }
  void restart_application() override { ++restarts; }
  QStringList prompts, urls, save_requests;
  std::optional<QString> save_answer;
  int restarts = 0;
};

struct Fixture {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvell-shell-" + std::to_string(::getpid()));
  RecordingPlatform platform;
  KeyRouter keys{CommandRouter(*build_bindings(binding_table()))};
  std::pair<TextChannel::Sender, TextChannel::Receiver> invites = TextChannel::make(1);
  std::pair<TextChannel::Sender, TextChannel::Receiver> interfaces = TextChannel::make(1);
  bool consent_needed = false;
  std::optional<bool> consent;
  std::vector<std::string> surfaces;
  std::function<UpdaterLoop()> make_updater;
  StarPromptService star;
  std::function<bool(const std::filesystem::path&, std::shared_ptr<WorkspaceSession>)> write_bundle;

  Fixture() {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    qApp->installEventFilter(&keys);
  }
  ~Fixture() {
    qApp->removeEventFilter(&keys);
    std::filesystem::remove_all(folder);
  }

  ShellServices services(std::vector<std::string> tables) {
    ShellServices s;
    s.data_folder = folder;
    s.platform = &platform;
    s.keys = &keys;
    s.invite_codes = invites.second;
    s.interface_links = interfaces.second;
    s.start_network_watch = false;
    s.consent.prompt_needed = [this] { return consent_needed; };
    s.consent.record = [this](bool granted) { consent = granted; };
    s.track_surface = [this](std::string_view surface) { surfaces.emplace_back(surface); };
    s.make_updater = make_updater;
    s.list_interfaces = [](WorkspaceSession&) -> std::expected<std::vector<InterfaceListEntry>, std::string> {
      return std::vector<InterfaceListEntry>{{"if_1", "Pipeline board"}, {"if_2", "  "}};
    };
    s.star_prompt = star;
    s.write_diagnostic_bundle = write_bundle;
    s.downloads_folder = "/downloads";
    s.open_workspace = [tables]() -> std::expected<OpenedWorkspace, WorkspaceOpenFailure> {
      auto session = std::make_shared<WorkspaceSession>();
      session->registry_id = "ws_test";
      session->name = "Test space";
      std::vector<TableEntry> entries;
      for (std::size_t i = 0; i < tables.size(); ++i)
        entries.push_back({"t" + std::to_string(i), tables[i], int(i), 0, false});
      return OpenedWorkspace{session, entries};
    };
    s.list_tables = [](WorkspaceSession&) -> std::expected<std::vector<TableEntry>, WorkspaceOpenFailure> {
      return std::vector<TableEntry>{{"t0", "People", 0, 1700000000000, false}};
    };
    return s;
  }
};

// Shows the window and waits until the workspace is in.
std::unique_ptr<ShellWindow> open_window(Fixture& f, std::vector<std::string> tables) {
  auto window = std::make_unique<ShellWindow>(f.services(std::move(tables)));
  window->resize(1280, 800);
  window->show();
  for (int i = 0; i < 100 && !window->workspace_settled(); ++i) QTest::qWait(10);
  window->refresh_now();
  return window;
}

template <typename T = QWidget>
T* find(QWidget* root, const char* id) {
  return root->findChild<T*>(id);
}

TEST(ShellWindow, OpensOnTheTablesHomeAndOpensATableFromTheSidebar) {
  Fixture f;
  auto w = open_window(f, {"People", "Companies"});
  ASSERT_TRUE(w->workspace_settled());
  EXPECT_EQ(w->objectName(), "korvell-shell");
  for (auto id : {"title-bar", "sidebar", "tab-strip", "tabs", "status-bar", "tables-home", "table-sidebar",
                  "sidebar-workspace", "sidebar-version", "account-menu", "add-table", "status-workspace"}) {
    EXPECT_NE(find(w.get(), id), nullptr) << id;
  }
  EXPECT_FALSE(find(w.get(), "agent-panel")->isVisible());
  QTest::qWait(50);  // the home's refresh of update times
  auto* list = find<QListWidget>(w.get(), "tables-list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);

  auto* sidebar = find<QListWidget>(w.get(), "sidebar-tables");
  QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(1)).center());
  w->refresh_now();
  EXPECT_TRUE(w->shell().table_tab_selected);
  EXPECT_EQ(w->shell().active_table, 1u);
  EXPECT_NE(find(w.get(), "table-page"), nullptr);
  EXPECT_NE(find(w.get(), "add-row"), nullptr);
  EXPECT_EQ(find(w.get(), "tab")->findChild<QAbstractButton*>("tab-close")->accessibleName(), "Close Companies");
}

TEST(ShellWindow, KeysRunCommandsThroughTheFocusChain) {
  Fixture f;
  auto w = open_window(f, {"People"});
  w->setFocus();
  QTest::keyClick(w.get(), Qt::Key_J, Qt::ControlModifier);
  w->refresh_now();
  EXPECT_TRUE(find(w.get(), "agent-panel")->isVisible());
  EXPECT_NE(find(w.get(), "agent-providers-off"), nullptr);  // no agent runtime in this build

  QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(w->shell().ui_zoom, 11);
  QTest::keyClick(w.get(), Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(w->shell().page, ShellPage::Settings);
  EXPECT_EQ(f.surfaces, std::vector<std::string>{"settings"});

  // Escape inside a text input is the input's; outside it closes the page.
  w->refresh_now();
  QLineEdit input(w.get());
  input.show();
  input.setFocus();
  QTest::keyClick(&input, Qt::Key_Escape);
  EXPECT_EQ(w->shell().page, ShellPage::Settings);
  w->setFocus();
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_EQ(w->shell().page, ShellPage::Tables);
}

TEST(ShellWindow, DeepLinksPrivacyPromptAndPreferences) {
  Fixture f;
  f.consent_needed = true;
  auto w = open_window(f, {});
  QTest::qWait(20);
  EXPECT_EQ(find(w.get(), "no-tables")->isVisible(), true);
  ASSERT_TRUE(w->modals()->contains("privacy-modal"));
  QTest::mouseClick(find<QAbstractButton>(w.get(), "privacy-allow"), Qt::LeftButton);
  EXPECT_EQ(f.consent, true);
  EXPECT_FALSE(w->modals()->contains("privacy-modal"));

  (void)f.interfaces.first.try_send("dash_1");
  QTest::qWait(20);
  EXPECT_EQ(w->shell().page, ShellPage::Interfaces);
  EXPECT_EQ(w->shell().pending_interface, "dash_1");
  w->refresh_now();
  EXPECT_NE(find(w.get(), "interface-dash_1"), nullptr);

  QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
  w->refresh_now();
  QTest::qWait(450);  // the 300 ms debounce, then the background write
  w->executor().wait_idle();
  QTest::qWait(10);
  auto prefs = read_window_prefs(f.folder);
  EXPECT_EQ(prefs.ui_zoom, 9);
}

TEST(Application, MenusDispatchThroughTheRouter) {
  auto [batch_tx, batch_rx] = LinkBatchChannel::make(4);
  auto slot = std::make_shared<SignInSlot>();
  auto [invite_tx, invite_rx] = TextChannel::make(1);
  auto [interface_tx, interface_rx] = TextChannel::make(1);
  auto platform = std::make_unique<RecordingPlatform>();
  auto* recorded = platform.get();
  Application app(
      LaunchData{batch_rx, MainWindowData{slot, invite_rx, interface_rx},
                 DeepLinkContext{slot, invite_tx, interface_tx}, std::chrono::steady_clock::now(), std::nullopt},
      std::move(platform));
  ASSERT_TRUE(app.launch());
  QMainWindow* window = app.main_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->minimumSize(), QSize(1024, 720));
  QStringList menus;
  for (auto* action : window->menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, QStringList({"Korvell", "Edit", "Window", "Help"}));
  auto* quit = window->findChild<QAction*>("korvell::Quit");
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->text(), "Quit Korvell\tCtrl+Q");

  window->activateWindow();
  QApplication::setActiveWindow(window);
  window->findChild<QAction*>("korvell::About")->trigger();
  ASSERT_EQ(recorded->prompts.size(), 1);
  EXPECT_TRUE(recorded->prompts[0].startsWith("Korvell|Version 0.1.70\n\nAgent runtimes:\nClaude Agent 0.85.1"));
  window->findChild<QAction*>("korvell::ReportSecurityIssue")->trigger();
  EXPECT_TRUE(recorded->urls.back().endsWith("?subject=Security%20report"));

  // A deep link batch from process start reaches the window.
  (void)batch_tx.try_send({"korvell://invite?code=inv_" + std::string(48, 'b')});
  ASSERT_NE(app.shell_window(), nullptr);
  for (int i = 0; i < 100 && app.shell_window()->shell().page != ShellPage::Settings; ++i) QTest::qWait(10);
  EXPECT_EQ(app.shell_window()->shell().page, ShellPage::Settings);
  EXPECT_TRUE(app.shell_window()->shell().sidebar_error);  // no data folder: no workspace
  window->close();
  QTest::qWait(10);
}

TEST(MainWindowGeometry, FitsAndCentresInTheScreen) {
  EXPECT_EQ(main_window_geometry(std::nullopt), QRect(0, 0, 1280, 820));
  EXPECT_EQ(main_window_geometry(QRect(0, 0, 1920, 1080)), QRect(320, 130, 1280, 820));
  EXPECT_EQ(main_window_geometry(QRect(0, 24, 1100, 700)), QRect(0, 24, 1100, 700));
}

// Rows of the palette list by their element ids and titles.
QStringList palette_rows(ShellWindow* w) {
  QStringList rows;
  auto* list = w->palette_dialog()->rows();
  for (int i = 0; i < list->count(); ++i) {
    rows << list->item(i)->data(kPaletteIdRole).toString() + "|" + list->item(i)->text();
  }
  return rows;
}

TEST(CommandPalette, OpensRanksAndRunsThroughTheRouter) {
  Fixture f;
  auto w = open_window(f, {"People", "Companies"});
  w->setFocus();
  QTest::keyClick(w.get(), Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(w->modals()->contains("command-palette-dialog"));
  auto* palette = w->palette_dialog();
  ASSERT_NE(palette, nullptr);
  for (auto id : {"command-palette", "command-palette-scopes", "palette-scope-0", "command-palette-rows",
                  "command-palette-footer"}) {
    EXPECT_NE(palette->findChild<QWidget*>(id), nullptr) << id;
  }
  EXPECT_EQ(palette->input()->placeholderText(), "Search tables, actions, settings\u2026");
  EXPECT_EQ(palette_rows(w.get()).front(), "palette-heading-0|Navigate");
  // The workspace's interfaces arrive from a background read.
  for (int i = 0; i < 100 && !palette_rows(w.get()).join(",").contains("Pipeline board"); ++i) QTest::qWait(10);
  EXPECT_TRUE(palette_rows(w.get()).join(",").contains("Pipeline board"));

  // Each keystroke ranks once; the best row comes first with its heading.
  const auto before = palette->model().rank_count();
  QTest::keyClicks(palette->input(), "zoom in");
  EXPECT_EQ(palette->model().rank_count(), before + 7);
  EXPECT_EQ(palette_rows(w.get()).mid(0, 2), QStringList({"palette-heading-0|View", "index-path(0,0,0)|Zoom in"}));
  EXPECT_EQ(palette->rows()->item(1)->data(kPaletteVisualRole).toString(), "palette-icon-0");
  EXPECT_EQ(palette->rows()->item(1)->data(kPaletteIconRole).toString(), "icons/zoom-in.svg");
  // Keys reach the palette, not the input: Down then Up stays at row 0.
  QTest::keyClick(palette->input(), Qt::Key_Down);
  QTest::keyClick(palette->input(), Qt::Key_Up);
  EXPECT_EQ(palette->model().selected(), 0u);
  EXPECT_EQ(palette->input()->text(), "zoom in");
  QTest::keyClick(palette->input(), Qt::Key_Return);
  EXPECT_FALSE(w->modals()->contains("command-palette-dialog"));
  QTest::qWait(20);
  EXPECT_EQ(w->shell().ui_zoom, 11);  // dispatched as the zoom command
  EXPECT_EQ(w->shell().last_palette_command->first, "nav.zoom-in");

  // A query that matches nothing shows "No results." and Enter does nothing.
  w->toggle_palette();
  QTest::keyClicks(w->palette_dialog()->input(), "qqqqzzz");
  EXPECT_EQ(palette_rows(w.get()), QStringList({"command-palette-empty|No results."}));
  QTest::keyClick(w->palette_dialog()->input(), Qt::Key_Return);
  EXPECT_TRUE(w->modals()->contains("command-palette-dialog"));
  // Tab switches scope; Escape closes; the palette command toggles it.
  QTest::keyClick(w->palette_dialog()->input(), Qt::Key_Tab);
  EXPECT_EQ(w->palette_dialog()->model().scope(), PaletteScope::Tables);
  EXPECT_TRUE(w->palette_dialog()->findChild<QPushButton*>("palette-scope-1")->property("active").toBool());
  QTest::keyClick(w->palette_dialog()->input(), Qt::Key_Escape);
  EXPECT_FALSE(w->modals()->contains("command-palette-dialog"));
  w->toggle_palette();
  QTest::keyClick(w->palette_dialog()->input(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_FALSE(w->modals()->contains("command-palette-dialog"));

  // Choosing a table row from a click opens that table.
  w->toggle_palette();
  QTest::keyClicks(w->palette_dialog()->input(), "Companies");
  auto* list = w->palette_dialog()->rows();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  QTest::qWait(20);
  EXPECT_EQ(w->shell().active_table, 1u);
  EXPECT_EQ(w->shell().recent_palette_commands.front(), "nav.switch-table:t1");
}

TEST(TitleBarAndSidebar, ButtonsRunTheirCommandsAndUpdatesReport) {
  Fixture f;
  int passes = 0;
  f.make_updater = [&passes] {
    UpdaterLoop loop;
    loop.installation = [] { return UpdateInstallation{UpdateNotInstalled{"x"}}; };
    loop.check = [&passes](const UpdateInstallation&, const std::function<bool(UpdateStatus)>&) {
      ++passes;
      return UpdateStatus::up_to_date();
    };
    return loop;
  };
  auto w = open_window(f, {"People"});
  for (int i = 0; i < 100 && w->shell().update_status.kind == UpdateStatus::Kind::Idle; ++i) QTest::qWait(10);
  EXPECT_EQ(w->shell().update_status.kind, UpdateStatus::Kind::UpToDate);
  EXPECT_TRUE(f.platform.prompts.isEmpty());  // nobody asked
  w->refresh_now();
  EXPECT_EQ(find<QLabel>(w.get(), "sidebar-version")->text(), "v0.1.70 \u00b7 Up to date");
  QTest::mouseClick(find<QAbstractButton>(w.get(), "sidebar-version-check"), Qt::LeftButton);
  for (int i = 0; i < 100 && f.platform.prompts.isEmpty(); ++i) QTest::qWait(10);
  EXPECT_EQ(f.platform.prompts, QStringList({"Korvell is up to date|Version 0.1.70|OK"}));

  auto* settings = find<QAbstractButton>(find(w.get(), "title-bar"), "settings");
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_EQ(w->shell().page, ShellPage::Settings);
  w->refresh_now();
  EXPECT_TRUE(find<QAbstractButton>(find(w.get(), "title-bar"), "settings")->property("active").toBool());
  auto* agent = find<QAbstractButton>(find(w.get(), "title-bar"), "agent");
  EXPECT_TRUE(agent->toolTip().startsWith("Show agent panel"));
  QTest::mouseClick(agent, Qt::LeftButton);
  w->refresh_now();
  EXPECT_TRUE(find<QAbstractButton>(find(w.get(), "title-bar"), "agent")->toolTip().startsWith("Hide agent panel"));

  // A staged release: the card, "Later", and a restart with nothing running.
  w->apply_update_status(UpdateStatus::ready("0.2.0", ""));
  w->refresh_now();
  EXPECT_EQ(find<QLabel>(w.get(), "sidebar-update-version")->text(), "Update to 0.2.0");
  QTest::mouseClick(find<QAbstractButton>(w.get(), "sidebar-update-restart"), Qt::LeftButton);
  EXPECT_EQ(f.platform.restarts, 1);
  QTest::mouseClick(find<QAbstractButton>(w.get(), "sidebar-update-later"), Qt::LeftButton);
  w->refresh_now();
  EXPECT_EQ(find(w.get(), "sidebar-update"), nullptr);
  EXPECT_NE(find(w.get(), "status-update"), nullptr);
}

TEST(TitleBarAndSidebar, StarPromptAndDiagnosticBundle) {
  Fixture f;
  bool open = true;
  int never = 0, starred = 0;
  f.star.evaluate = [] { return true; };
  f.star.is_open = [&open] { return open; };
  f.star.never = [&] { ++never, open = false; };
  f.star.starred = [&](bool title_bar) { starred += title_bar ? 10 : 1, open = false; };
  std::vector<std::filesystem::path> written;
  f.write_bundle = [&written](const std::filesystem::path& p, std::shared_ptr<WorkspaceSession> session) {
    written.push_back(p);
    return session != nullptr && p.filename() == "ok.json";
  };
  auto w = open_window(f, {"People"});
  ASSERT_NE(find(w.get(), "star-prompt"), nullptr);
  ASSERT_NE(find(find(w.get(), "title-bar"), "star-on-github"), nullptr);
  QTest::mouseClick(find<QAbstractButton>(w.get(), "star-prompt-never"), Qt::LeftButton);
  w->refresh_now();
  EXPECT_EQ(never, 1);
  EXPECT_EQ(find(w.get(), "star-prompt"), nullptr);
  EXPECT_EQ(find(find(w.get(), "title-bar"), "star-on-github"), nullptr);

  // Cancelled: no prompt. Saved and failed: one prompt each.
  w->create_diagnostic_bundle();
  EXPECT_EQ(f.platform.save_requests, QStringList({"/downloads|korvell-diagnostics.json"}));
  f.platform.save_answer = "/tmp/ok.json";
  w->create_diagnostic_bundle();
  f.platform.save_answer = "/tmp/readonly/bad.json";
  w->create_diagnostic_bundle();
  for (int i = 0; i < 100 && f.platform.prompts.size() < 2; ++i) QTest::qWait(10);
  ASSERT_EQ(f.platform.prompts.size(), 2);
  EXPECT_EQ(written.size(), 2u);
  EXPECT_TRUE(f.platform.prompts.contains(
      "Diagnostic bundle saved|Read it before you attach it to an email to support@korvell.app. It holds no keys, "
      "table contents or names.|OK"));
  EXPECT_TRUE(
      f.platform.prompts.contains("Could not save the diagnostic bundle|Pick another folder and try again.|OK"));
}

TEST(TitleBarAndSidebar, AClickAwayClosesEveryOpenForm) {
  Fixture f;
  auto w = open_window(f, {"People"});
  w->shell().panel_flags.filter = w->shell().panel_flags.fields = true;
  w->refresh_now();
  auto* layer = find(w.get(), "form-click-away");
  ASSERT_TRUE(layer->isVisible());
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(w->shell().panel_flags.any_popover());
  w->refresh_now();
  EXPECT_FALSE(layer->isVisible());
}

TEST(ConfirmDialog, CallbacksRunInTheirOrder) {
  Fixture f;
  auto w = open_window(f, {"People"});
  ModalStack* modals = w->modals();
  QStringList log;
  auto open = [&](bool with_alternative) {
    ConfirmDialogSpec spec;
    spec.title = "Delete \u201cEmail\u201d?";
    spec.confirm_label = "Delete";
    spec.message = "Its values are removed from every row.";
    spec.on_confirm = [&] { log << "ok:" + (modals->top() ? modals->top()->objectName() : "-"); };
    spec.on_cancel = [&] { log << "cancel:" + (modals->top() ? modals->top()->objectName() : "-"); };
    if (with_alternative) {
      spec.alternative =
          ConfirmAlternative{"Open at this version", [&] { log << "alt:" + QString::number(modals->depth()); }};
    }
    open_confirm_dialog(modals, std::move(spec));
  };
  open(false);
  auto* dialog = modals->top();
  ASSERT_EQ(dialog->objectName(), "confirm");
  EXPECT_EQ(dialog->findChild<QLabel*>("confirm-body")->text(), "Its values are removed from every row.");
  EXPECT_NE(dialog->findChild<QWidget*>("confirm-message"), nullptr);
  EXPECT_EQ(dialog->findChild<QWidget*>("confirm-alternative"), nullptr);
  EXPECT_EQ(dialog->width(), 440);
  QTest::mouseClick(dialog->findChild<QAbstractButton*>("ok"), Qt::LeftButton);
  EXPECT_EQ(modals->depth(), 0u);

  // A second dialog stacks over the first; the alternative runs after closing.
  open(false);
  open(true);
  EXPECT_EQ(modals->depth(), 2u);
  QTest::mouseClick(modals->top()->findChild<QAbstractButton*>("confirm-alternative"), Qt::LeftButton);
  EXPECT_EQ(modals->depth(), 1u);
  QTest::mouseClick(modals->top()->findChild<QAbstractButton*>("cancel"), Qt::LeftButton);
  open(false);
  QTest::keyClick(modals->top()->findChild<QAbstractButton*>("ok"), Qt::Key_Escape);
  EXPECT_EQ(modals->depth(), 0u);
  EXPECT_EQ(log, QStringList({"ok:confirm", "alt:1", "cancel:confirm", "cancel:confirm"}));
}

TEST(Dropdown, MenuIsNeverNarrowerThanItsTrigger) {
  QWidget host;
  auto* narrow = new QPushButton("x", &host);
  narrow->setObjectName("swatch");
  narrow->setGeometry(0, 0, 24, 24);
  auto* wide = new QPushButton("A long trigger", &host);
  wide->setObjectName("views");
  wide->setGeometry(0, 40, 300, 24);
  host.show();
  int built = 0;
  auto* narrow_menu = attach_dropdown(
      narrow, [&](QMenu* m) { ++built, m->addAction("Red"); }, 160);
  auto* wide_menu = attach_dropdown(
      wide, [&](QMenu* m) { ++built, m->addAction("Grid"); }, 160);
  EXPECT_EQ(narrow_menu->objectName(), "dropdown-menu:swatch");
  EXPECT_NE(narrow->findChild<QObject*>("trigger-width:swatch"), nullptr);
  QTest::mouseClick(narrow, Qt::LeftButton);
  EXPECT_EQ(narrow_menu->minimumWidth(), 160);
  narrow_menu->close();
  QTest::mouseClick(wide, Qt::LeftButton);
  EXPECT_EQ(wide_menu->minimumWidth(), 300);
  wide_menu->close();
  EXPECT_EQ(built, 2);  // the builder runs on every opening
  auto* label = menu_item_label(QString(200, 'w'), 100);
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
  delete label;
}

}  // namespace
}  // namespace korvell::gpui
