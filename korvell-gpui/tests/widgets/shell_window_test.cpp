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

#include "gpui/core/commands/binding_table.hpp"
#include "gpui/widgets/app/application.hpp"
#include "gpui/widgets/commands/key_router.hpp"
#include "gpui/widgets/modal/modal_stack.hpp"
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
  QStringList prompts, urls;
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
  for (auto id : {"title-bar", "sidebar", "tab-strip", "tabs", "status-bar", "tables-home", "table-sidebar"}) {
    EXPECT_NE(find(w.get(), id), nullptr) << id;
  }
  EXPECT_FALSE(find(w.get(), "agent-panel")->isVisible());
  QTest::qWait(50);  // the home's refresh of update times
  auto* list = find<QListWidget>(w.get(), "tables-list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);

  auto* sidebar = find<QListWidget>(w.get(), "table-sidebar");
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
  QTest::qWait(30);
  ASSERT_NE(app.shell_window(), nullptr);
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

}  // namespace
}  // namespace korvell::gpui
