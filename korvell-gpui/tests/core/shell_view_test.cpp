#include <gtest/gtest.h>

#include "gpui/core/shell/agent_drafts.hpp"
#include "gpui/core/shell/export_toast.hpp"
#include "gpui/core/shell/shell_commands.hpp"
#include "gpui/core/shell/table_page.hpp"
#include "gpui/core/shell/tables_home.hpp"
#include "gpui/core/shell/window_layout.hpp"
#include "gpui/core/shell/workspace_install.hpp"

namespace korvell::gpui {
namespace {

// A shell with an open workspace of the given tables.
Shell shell_with(std::vector<std::string> names, WindowPrefs prefs = {}) {
  Shell shell = make_shell(prefs);
  auto session = std::make_shared<WorkspaceSession>();
  session->registry_id = "ws_1";
  session->name = "Home";
  std::vector<TableEntry> tables;
  for (std::size_t i = 0; i < names.size(); ++i)
    tables.push_back({"t" + std::to_string(i), names[i], int(i), 0, false});
  install_open_workspace(shell, session, tables);
  return shell;
}

TEST(Shell, DefaultsOfAFreshWindow) {
  Shell shell = make_shell(WindowPrefs{});
  EXPECT_EQ(shell.page, ShellPage::Tables);
  EXPECT_FALSE(shell.workspace.is_open());
  EXPECT_EQ(shell.ui_zoom, 10);
  EXPECT_TRUE(shell.sidebar_open);
  EXPECT_FALSE(shell.history_rail_open);
  EXPECT_FALSE(shell.agent_panel_open);
  EXPECT_EQ(shell.agent_panel_width, 480.0f);
  EXPECT_TRUE(std::holds_alternative<ExportNone>(shell.export_status));
  EXPECT_EQ(shell.pending_settings_section, kSettingsSectionNone);
  EXPECT_EQ(shell.active_table_entry(), nullptr);
  WindowPrefs prefs;
  for (auto [given, clamped] : {std::pair{100.0f, 360.0f}, {1000.6f, 640.0f}, {359.5f, 360.0f}, {513.0f, 513.0f}}) {
    prefs.agent_panel_width = given;
    EXPECT_EQ(make_shell(prefs).agent_panel_width, clamped) << given;
  }
}

TEST(ShellCommands, ZoomStaysBetweenSevenAndTwenty) {
  Shell shell = make_shell({});
  for (int i = 0; i < 15; ++i) apply_shell_command(shell, Command::ZoomIn);
  EXPECT_EQ(shell.ui_zoom, 20);
  for (int i = 0; i < 15; ++i) apply_shell_command(shell, Command::ZoomOut);
  EXPECT_EQ(shell.ui_zoom, 7);
  EXPECT_TRUE(apply_shell_command(shell, Command::ResetZoom).zoom_changed);
  EXPECT_EQ(shell.ui_zoom, 10);
  for (auto [zoom, height] : {std::pair{7, 31}, {10, 44}, {13, 57}, {15, 66}, {20, 88}}) {
    EXPECT_EQ(grid_row_height(static_cast<std::uint8_t>(zoom)), height);
  }
}

TEST(ShellCommands, PagesToggleAndClose) {
  Shell shell = shell_with({"A", "B"});
  EXPECT_EQ(apply_shell_command(shell, Command::ToggleSettings).page_viewed, ShellPage::Settings);
  EXPECT_EQ(shell.page, ShellPage::Settings);
  apply_shell_command(shell, Command::ToggleSettings);
  EXPECT_EQ(shell.page, ShellPage::Tables);
  apply_shell_command(shell, Command::ToggleEnrichments);
  apply_shell_command(shell, Command::ToggleSettings);
  EXPECT_EQ(shell.page, ShellPage::Settings);
  EXPECT_EQ(shell.page_tabs, (std::vector<ShellPage>{ShellPage::Settings, ShellPage::Enrichments}));
  // CloseTab with a page shown closes only that page.
  shell.tabs.push_back(TableTab{"t0"});
  apply_shell_command(shell, Command::CloseTab);
  EXPECT_EQ(shell.page, ShellPage::Tables);
  EXPECT_EQ(shell.page_tabs, std::vector<ShellPage>{ShellPage::Enrichments});
  EXPECT_EQ(std::count(shell.tabs.begin(), shell.tabs.end(), ShellTab{TableTab{"t0"}}), 1);
  // ClosePanel declines on the table page and on an opened interface.
  EXPECT_FALSE(apply_shell_command(shell, Command::ClosePanel).consumed);
  apply_interface_link(shell, "dash");
  EXPECT_FALSE(apply_shell_command(shell, Command::ClosePanel).consumed);
  apply_shell_command(shell, Command::ToggleInterfaces);  // back to the table page
  apply_shell_command(shell, Command::ToggleInterfaces);  // the list of interfaces
  EXPECT_FALSE(shell.pending_interface);
  EXPECT_TRUE(apply_shell_command(shell, Command::ClosePanel).consumed);
  // Grid commands are not the shell's.
  EXPECT_FALSE(apply_shell_command(shell, Command::CellUp).consumed);
  EXPECT_TRUE(apply_shell_command(shell, Command::UndoTableChange).consumed);
}

TEST(ShellCommands, TableTabsWrapAround) {
  Shell shell = shell_with({"A", "B", "C"});
  shell.tabs = {TableTab{"t0"}, PageTab{ShellPage::Settings}, TableTab{"t2"}};
  shell.recent_tables = {"t0", "t2"};  // both were opened
  shell.active_table = 2;
  shell.table_tab_selected = true;
  apply_shell_command(shell, Command::NextTableTab);
  EXPECT_EQ(shell.active_table, 0u);
  apply_shell_command(shell, Command::PrevTableTab);
  EXPECT_EQ(shell.active_table, 2u);
  apply_shell_command(shell, Command::CloseTab);
  EXPECT_EQ(shell.active_table, 0u);
  EXPECT_EQ(shell.tabs.size(), 2u);
}

TEST(ShellCommands, AgentTabsMoveWithinTheirRow) {
  Shell shell = make_shell({});
  for (auto id : {"a", "b", "c"}) {
    AgentChatState chat;
    chat.id = id;
    chat.tab_id = id;
    shell.chats.push_back(chat);
  }
  shell.selected_chat = "a";
  apply_shell_command(shell, Command::MoveAgentTabLeft);
  EXPECT_EQ(shell.chats[0].id, "a");
  apply_shell_command(shell, Command::MoveAgentTabRight);
  EXPECT_EQ(shell.chats[1].id, "a");
  shell.selected_chat = "c";
  apply_shell_command(shell, Command::MoveAgentTabRight);
  EXPECT_EQ(shell.chats[2].id, "c");
}

TEST(WindowLayout, AgentPanelWidthRules) {
  EXPECT_EQ(agent_panel_width(700, 800), 360);
  EXPECT_EQ(agent_panel_width(700, 1400), 640);
  EXPECT_EQ(agent_panel_width(359.6f, 1400), 360);
  EXPECT_EQ(agent_panel_width_from_drag(1200, 100), 640.0f);
}

TEST(WindowLayout, MainAreaFollowsPageAndWorkspace) {
  Shell none = make_shell({});
  EXPECT_EQ(render_shell(none, 1280).main.body, MainBody::TablePage);
  WindowPrefs prefs;
  prefs.workspaces["ws_1"].tab_order = {TableTab{"t0"}};
  prefs.workspaces["ws_1"].active_table_id = "t0";
  Shell empty = shell_with({}, prefs);
  EXPECT_EQ(render_shell(empty, 1280).main.element_id, "no-tables");
  EXPECT_TRUE(render_shell(empty, 1280).tabs.empty());
  Shell restored = shell_with({"A", "B"}, prefs);
  EXPECT_TRUE(restored.table_tab_selected);
  EXPECT_EQ(render_shell(restored, 1280).main.body, MainBody::TablePage);
  auto tabs = render_shell(restored, 1280).tabs;
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].label, "A");
  EXPECT_EQ(tabs[0].close_label, "Close A");
  EXPECT_DOUBLE_EQ(tabs[0].close_opacity, 0.7);
  Shell home = shell_with({"A"});
  EXPECT_EQ(render_shell(home, 1280).main.element_id, "tables-home");
  apply_interface_link(home, "d1");
  EXPECT_EQ(render_shell(home, 1280).main.element_id, "interface-d1");
}

TEST(WindowLayout, AgentPanelBody) {
  Shell shell = make_shell({});
  shell.agent_panel_open = true;
  shell.sidebar_error = "failed";
  EXPECT_EQ(render_shell(shell, 1280).agent.message,
            "No workspace open. Open one from the workspace menu in the status bar.");
  shell.sidebar_error.reset();
  EXPECT_EQ(render_shell(shell, 1280).agent.message, "Loading chats\u2026");
  shell.chat_list_loaded = true;
  EXPECT_EQ(render_shell(shell, 1280).agent.body, AgentBody::ProvidersOff);
  shell.agent_runtime = AgentRuntimeState{};
  shell.agent_runtime->available_adapters = {1};
  shell.selected_chat = "missing";
  EXPECT_EQ(render_shell(shell, 1280).agent.message, "No chat selected Use + or history to start or reopen a chat.");
  open_new_draft_chat(shell, 1, 5);
  auto view = render_shell(shell, 1280).agent;
  EXPECT_EQ(view.body, AgentBody::Chat);
  EXPECT_EQ(view.composer_placeholder, "Message Codex");
  ASSERT_TRUE(ensure_selected_chat_session(shell));
  EXPECT_EQ(render_shell(shell, 1280).agent.composer_placeholder, "Connecting to Codex");
  shell.chat_list_error = "offline";
  EXPECT_EQ(render_shell(shell, 1280).agent.body, AgentBody::ListError);
}

TEST(WindowLayout, ToastsAndTheStarPrompt) {
  Shell shell = make_shell({});
  shell.star_prompt_offered = true;
  shell.trash_undo_pending = true;
  auto toasts = render_shell(shell, 1280).toasts;
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].id, "agent-trash-toast");
  shell.trash_undo_pending = false;
  toasts = render_shell(shell, 1280).toasts;
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].id, "star-prompt");
  EXPECT_EQ(toasts[0].buttons.size(), 3u);
}

TEST(WindowLayout, PreferencesAreSavedOnlyWhenTheyChange) {
  WindowPrefs file;
  file.workspaces["ws_1"].agent_tab_order = {"chat-a"};
  file.workspaces["ws_other"].active_table_id = "x";
  Shell shell = shell_with({"A"}, file);
  auto first = refresh_bookkeeping(shell, 1280);
  ASSERT_TRUE(first.save);  // the live workspace entry differs from the file's
  EXPECT_EQ(first.save->workspaces.at("ws_1").agent_tab_order, std::vector<std::string>{"chat-a"});
  EXPECT_EQ(first.save->workspaces.at("ws_other").active_table_id, "x");
  EXPECT_FALSE(refresh_bookkeeping(shell, 1280).save);
  apply_shell_command(shell, Command::ZoomIn);
  auto after = refresh_bookkeeping(shell, 1280);
  ASSERT_TRUE(after.save);
  EXPECT_EQ(after.save->ui_zoom, 11);
}

TEST(ExportToast, TextsByState) {
  ExportRunning running;
  running.rows_written = 1500;
  running.rows_total = 250000;
  EXPECT_EQ(render_export_toast(running)->text, "1,500 of 250,000 rows");
  running.job.stop->store(true);
  EXPECT_EQ(render_export_toast(running)->text, "Stopping");
  EXPECT_EQ(render_export_toast(ExportDone{"/tmp/out/a.csv", 1})->title, "Exported 1 row");
  EXPECT_EQ(render_export_toast(ExportDone{"/tmp/out/a.csv", 0})->title, "Exported 0 rows");
  EXPECT_EQ(render_export_toast(ExportDone{"/tmp/out/a.csv", 3})->detail, "a.csv");
  EXPECT_EQ(render_export_toast(ExportFailed{"KORVELL_EXPORT_TOO_LARGE"})->text,
            "Exports stop at 100,000 rows and 50 MB. Filter the view, then try again.");
  EXPECT_EQ(render_export_toast(ExportFailed{"KORVELL_EXPORT_FILE_X"})->text, "Something went wrong. Try again.");
  EXPECT_FALSE(render_export_toast(ExportNone{}));
}

TEST(TablePage, SelectionNoticesAndPreview) {
  EXPECT_EQ(selection_bar_texts({1, std::nullopt}).text, "1 row selected");
  EXPECT_EQ(selection_bar_texts({1, std::nullopt}).delete_title, "Delete 1 row?");
  EXPECT_EQ(selection_bar_texts({1000, std::nullopt}).text, "1,000 rows selected");
  EXPECT_EQ(selection_bar_texts({5, 12480}).text, "12,480 rows selected (all matching current view)");

  Shell shell = shell_with({"A", "B"});
  shell.table_error = "disk full";
  auto page = render_table_page(shell);
  ASSERT_EQ(page.notices.size(), 1u);
  EXPECT_EQ(page.notices[0].title, "Couldn't save the change");
  EXPECT_FALSE(page.selection_bar);  // no grid yet

  shell.version_preview = VersionPreview{"t1", "c1", "3", std::nullopt, {"a", "b"}, {0, 0}, {100.4f, 50.5f}, {}};
  EXPECT_FALSE(render_table_page(shell).preview);  // it belongs to another table
  shell.active_table = 1;
  auto preview = render_table_page(shell).preview;
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->banner_text, "Version 3 \u00b7 read-only");
  EXPECT_EQ(preview->grid_width, 64 + 100 + 51);
  shell.version_preview->detail = "Jan 2";
  EXPECT_EQ(render_table_page(shell).preview->banner_text, "Version 3 \u00b7 Jan 2 \u00b7 read-only");

  shell.version_preview.reset();
  shell.record_view = RecordViewState{};
  EXPECT_EQ(render_table_page(shell).record_view->message, "Loading\u2026");
  shell.history_rail_open = true;
  EXPECT_FALSE(render_table_page(shell).record_view);
}

TEST(AgentDrafts, DraftsAndOneStartPerChat) {
  Shell shell = make_shell({});
  shell.agent_panel_mode = AgentPanelMode::Bots;
  open_new_draft_chat(shell, 0, 1);
  open_new_draft_chat(shell, 1, 2);
  EXPECT_EQ(shell.agent_panel_mode, AgentPanelMode::Chats);
  ASSERT_EQ(shell.chats.size(), 2u);
  EXPECT_EQ(shell.chats[0].id, "draft_2");
  EXPECT_EQ(shell.chats[1].id, "draft_1");
  EXPECT_EQ(shell.selected_chat, "draft_2");
  EXPECT_EQ(shell.chats[0].title, "New chat");
  EXPECT_FALSE(ensure_selected_chat_session(shell));  // no agent runtime
  shell.agent_runtime = AgentRuntimeState{};
  shell.chats[0].bot_id = "bot-9";
  auto request = ensure_selected_chat_session(shell);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->session_name, "Codex");  // the bot is not in the list
  EXPECT_EQ(request->approval_mode, kBotApprovalMode);
  EXPECT_FALSE(ensure_selected_chat_session(shell));
  shell.agent_runtime->start_requested.clear();
  shell.chats[0].hold = true;
  EXPECT_FALSE(ensure_selected_chat_session(shell));
}

TEST(TablesHome, RefreshCopiesUpdateTimesOfKnownTables) {
  Shell shell = shell_with({"A", "B"});
  shell.workspace.tables[1].updated_at_utc_ms = 5;
  apply_table_update_times(shell, {{"t0", "A", 0, 99, false}, {"zz", "Z", 1, 7, false}});
  EXPECT_EQ(shell.workspace.tables[0].updated_at_utc_ms, 99);
  EXPECT_EQ(shell.workspace.tables[1].updated_at_utc_ms, 5);
}

TEST(DeepLinkEffects, InviteAndInterfacePages) {
  Shell shell = make_shell({});
  EXPECT_EQ(apply_invite_code(shell, "inv_1"), ShellPage::Settings);
  EXPECT_FALSE(apply_invite_code(shell, "inv_2"));  // already there: no second page view
  EXPECT_EQ(shell.pending_invite_code, "inv_2");
  EXPECT_EQ(std::count(shell.page_tabs.begin(), shell.page_tabs.end(), ShellPage::Settings), 1);
  shell.interface_error = "old";
  EXPECT_EQ(apply_interface_link(shell, "d"), ShellPage::Interfaces);
  EXPECT_FALSE(shell.interface_error);
}

TEST(WorkspaceInstall, SidebarErrorIsKeptOnlyWhenAsked) {
  Shell shell = make_shell({});
  report_workspace_open_failure(shell, "could not open");
  EXPECT_EQ(shell.sidebar_error, "could not open");
  shell.keep_sidebar_error = true;
  install_open_workspace(shell, std::make_shared<WorkspaceSession>(), {});
  EXPECT_TRUE(shell.sidebar_error);
  shell.keep_sidebar_error = false;
  install_open_workspace(shell, std::make_shared<WorkspaceSession>(), {});
  EXPECT_FALSE(shell.sidebar_error);
}

}  // namespace
}  // namespace korvell::gpui
