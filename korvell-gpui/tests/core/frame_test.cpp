#include <gtest/gtest.h>

#include "gpui/core/shell/confirm_layout.hpp"
#include "gpui/core/shell/frame_views.hpp"
#include "gpui/core/shell/shell_commands.hpp"
#include "gpui/core/shell/tab_order.hpp"
#include "gpui/core/shell/window_error.hpp"
#include "gpui/core/updates/restart_to_update.hpp"

namespace korvell::gpui {
namespace {

Shell shell_with_tables(std::vector<std::string> names) {
  Shell shell;
  auto session = std::make_shared<WorkspaceSession>();
  session->name = "Acme";
  std::vector<TableEntry> tables;
  for (std::size_t i = 0; i < names.size(); ++i) tables.push_back({"t" + std::to_string(i), names[i]});
  shell.workspace = OpenWorkspace{LocalWorkspace{session}, tables};
  return shell;
}

void open_table(Shell& shell, std::size_t i) {
  shell.tabs.push_back(TableTab{"t" + std::to_string(i)});
  switch_to_table_tab(shell, i);
}

TEST(Sidebar, WorkspaceTablesAndErrorCard) {
  Shell hidden;
  hidden.sidebar_open = false;
  EXPECT_EQ(render_sidebar(hidden, "1.2.3"), SidebarView{});

  Shell none;
  auto view = render_sidebar(none, "1.2.3");
  EXPECT_EQ(view.workspace_label, "Workspace");
  EXPECT_TRUE(view.tables.empty());
  EXPECT_EQ(view.account_kind_label, "Local");

  Shell shell = shell_with_tables({"A", "B"});
  EXPECT_FALSE(render_sidebar(shell, "1").tables[0].current);  // no tab open: no highlight
  open_table(shell, 1);
  view = render_sidebar(shell, "1");
  EXPECT_EQ(view.workspace_label, "Acme");
  EXPECT_TRUE(view.tables[1].current);

  shell.sidebar_error = "Could not open.";
  shell.expired_workspace_notice = ExpiredWorkspaceNotice{1, {NoticeAction::Discard, NoticeAction::Export}, "n", true};
  shell.kept_copy_notice = KeptCopyNotice{2, std::nullopt, true};
  shell.sidebar_error_kind = 0;
  shell.sign_in_available = true;
  auto card = *render_sidebar(shell, "1").error;
  std::vector<std::string> labels;
  for (const auto& b : card.buttons) labels.push_back(b.id + "|" + b.label);
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "sidebar-expired-discard|Discard 1 unsent edit and reopen",
                        "sidebar-expired-export|Export unsent edits", "sidebar-kept-export|Export unsent changes",
                        "sidebar-kept-discard|Discard 2 unsent changes and remove", "sidebar-sign-in|Sign in"}));
  shell.account_identity = "me@example.com";
  EXPECT_EQ(render_sidebar(shell, "1").error->buttons.size(), 4u);
}

TEST(Sidebar, UpdateCardAndVersionLine) {
  using K = UpdateStatus::Kind;
  struct Case {
    UpdateStatus status;
    std::string text;
    bool check;
  };
  const Case cases[] = {
      {{}, "v2.0.1", true},
      {UpdateStatus::up_to_date(), "v2.0.1 \u00b7 Up to date", true},
      {UpdateStatus::check_failed("x"), "v2.0.1 \u00b7 Couldn't check for updates", true},
      {UpdateStatus::downloading(40, "2.1"), "v2.0.1 \u00b7 Downloading 2.1\u2026 40%", false},
      {UpdateStatus::ready("2.1", ""), "v2.0.1 \u00b7 2.1 installs on restart", false},
      {UpdateStatus::download_available("2.1", "u"), "v2.0.1 \u00b7 2.1 available", true},
      {UpdateStatus::failed("x"), "v2.0.1 \u00b7 Update failed", true},
      {UpdateStatus::unavailable("Updates are managed by your organization."),
       "v2.0.1 \u00b7 Updates managed by your organization", false},
      {UpdateStatus::unavailable("Move Korvell to Applications to update"),
       "v2.0.1 \u00b7 Move Korvell to Applications to update", false},
      {UpdateStatus::unavailable("Something else"), "v2.0.1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sidebar_version_line(c.status, "2.0.1"), (SidebarVersionLine{c.text, c.check})) << c.text;
  }
  Shell shell;
  shell.update_status = UpdateStatus::ready("2.1", "");
  auto view = render_sidebar(shell, "2.0.1");
  ASSERT_TRUE(view.update_card);
  EXPECT_EQ(view.update_card->version_text, "Update to 2.1");
  EXPECT_FALSE(view.version_line);
  shell.update_card_dismissed = true;
  view = render_sidebar(shell, "2.0.1");
  EXPECT_FALSE(view.update_card);
  EXPECT_EQ(view.version_line->text, "v2.0.1 \u00b7 2.1 installs on restart");
  EXPECT_EQ(shell.update_status.kind, K::Ready);
}

TEST(TitleBar, ButtonsFollowTheShell) {
  Shell shell;
  auto cap = [](std::string_view action) { return action == "korvell::ToggleSettings" ? std::string("Ctrl+,") : ""; };
  auto buttons = render_title_bar(shell, cap);
  ASSERT_EQ(buttons.size(), 7u);  // no star while the prompt is closed
  EXPECT_EQ(buttons[0].tooltip, "Tables");
  EXPECT_EQ(buttons[6].tooltip, "Settings (Ctrl+,)");
  EXPECT_EQ(buttons[5].tooltip, "Show agent panel");
  apply_shell_command(shell, Command::ToggleSettings);
  apply_shell_command(shell, Command::ToggleAgent);
  shell.star_prompt_open = true;
  buttons = render_title_bar(shell, cap);
  ASSERT_EQ(buttons.size(), 8u);
  EXPECT_EQ(buttons[4].id, "star-on-github");
  EXPECT_TRUE(buttons[7].active);
  EXPECT_EQ(buttons[6].tooltip, "Hide agent panel");
  apply_shell_command(shell, Command::ToggleSettings);
  EXPECT_FALSE(render_title_bar(shell, cap)[7].active);
}

TableRunSnapshot run(std::uint8_t phase, std::optional<std::string> reason = {}) {
  TableRunSnapshot r;
  r.table_id = "t0";
  r.run_id = "r1";
  r.label = "Emails";
  r.phase = phase;
  r.reason = std::move(reason);
  r.processed = 120;
  r.total = 500;
  r.has_total = true;
  return r;
}

TEST(StatusBar, RunSection) {
  struct Case {
    TableRunSnapshot run;
    std::string text;
    std::string look;
  };
  auto no_total = run(1);
  no_total.has_total = false;
  auto cloud_done = run(4);
  cloud_done.finished_on_cloud = true;
  cloud_done.unsynced_results = 3;
  auto multi = run(2);
  multi.multi_column = true;
  multi.column_count = 3;
  multi.column_processed = 1200;
  multi.column_total = 3000;
  const Case cases[] = {
      {run(1), "Emails \u00b7 120 / 500", "progress"},
      {run(2), "Emails \u00b7 Stopping \u00b7 120 / 500 \u00b7 calls already sent can take up to 5 min", "progress"},
      {run(8, "rate_limited"), "Emails \u00b7 Waiting \u00b7 rate limited", "attention"},
      {run(8, "other"), "Emails \u00b7 Waiting", "attention"},
      {run(1, "reconnecting"), "Emails \u00b7 Reconnecting\u2026 \u00b7 120 / 500", "progress"},
      {run(9), "Emails \u00b7 Paused at 120 / 500", "attention"},
      {no_total, "Emails \u00b7 Starting", "progress"},
      {cloud_done, "Emails \u00b7 Results can't sync", "failed"},
      {multi, "Enriching 3 columns \u00b7 Stopping \u00b7 1,200 / 3,000 \u00b7 calls already sent can take up to 5 min",
       "progress"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_run_text(c.run), c.text);
    EXPECT_EQ(status_run_look(c.run), c.look) << c.text;
  }
  // The stop button shows in the active phases only; a paused run of this
  // process gets the end button, a paused cloud run none.
  Shell shell = shell_with_tables({"A"});
  open_table(shell, 0);
  auto buttons_for = [&](TableRunSnapshot r) {
    shell.current_run = std::move(r);
    std::vector<std::string> ids;
    for (const auto& item : render_status_bar(shell)) {
      if (item.id.starts_with("status-run-stop")) ids.push_back(item.id);
    }
    return ids;
  };
  for (std::uint8_t phase : {0, 1, 2, 7, 8}) EXPECT_EQ(buttons_for(run(phase)).size(), 1u) << int(phase);
  for (std::uint8_t phase : {3, 4, 5, 6}) EXPECT_TRUE(buttons_for(run(phase)).empty()) << int(phase);
  EXPECT_EQ(buttons_for(run(9)), std::vector<std::string>{"status-run-stop-paused"});
  auto cloud_paused = run(9);
  cloud_paused.cloud = true;
  EXPECT_TRUE(buttons_for(cloud_paused).empty());
}

TEST(StatusBar, ItemsAndTheirConditions) {
  Shell none;
  auto items = render_status_bar(none);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Workspace");

  Shell shell = shell_with_tables({"Orders"});
  shell.active_table = 5;  // outside the list
  for (const auto& i : render_status_bar(shell)) EXPECT_NE(i.id, "status-table");
  open_table(shell, 0);
  shell.status_row_counts = std::make_pair(1200, 34000);
  shell.auto_run = AutoRunStatus{"t0", 0, 0, false, ""};
  shell.grid = std::make_shared<GridState>();
  shell.grid->selection.chosen_rows = 2;
  shell.update_status = UpdateStatus::failed("The download failed.");
  std::vector<std::string> texts;
  for (const auto& i : render_status_bar(shell)) texts.push_back(i.id + "|" + i.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"status-workspace|Acme", "status-table|Orders",
                                             "status-rows|1,200 / 34,000 rows", "status-selection|2 rows selected",
                                             "status-auto-run|Auto-run on", "status-update-failed|Update failed"}));
  shell.auto_run->table_id = "other";
  shell.page = ShellPage::Interfaces;
  texts.clear();
  for (const auto& i : render_status_bar(shell)) texts.push_back(i.id + "|" + i.text);
  EXPECT_EQ(texts[2], "status-interfaces|Interfaces");

  EXPECT_EQ(auto_run_text({"", 0, 1500, true, ""}), "Auto-run \u00b7 1,500 queued");
  EXPECT_EQ(auto_run_text({"", 6, 0, false, "no_key"}), "Auto-run stopped: add an API key");
  EXPECT_EQ(auto_run_text({"", 6, 0, false, "armed_by_lost_admin"}),
            "Auto-run off: the admin who turned it on lost access. Turn it on again.");
  EXPECT_EQ(auto_run_text({"", 6, 0, false, "weird"}), "Auto-run stopped: the run was refused");
  EXPECT_FALSE(auto_run_text({"", 1, 0, false, ""}));

  const std::pair<CloudMoveStatus, std::string> moves[] = {
      {{0, 1, 30, 60}, "Syncing to cloud \u00b7 45%"},
      {{0, 1, 60, 60}, "Syncing to cloud \u00b7 90%"},
      {{0, 1, 5, 0}, "Syncing to cloud \u00b7 0%"},
      {{0, 1, 90, 60}, "Syncing to cloud \u00b7 90%"},
      {{0, 2}, "Syncing to cloud \u00b7 95%"},
      {{2, 0, 0, 0, 12}, "Sync to cloud paused \u00b7 retrying in 12s"},
      {{3, 0, 0, 0, 0, 0}, "Kept on this device"},
      {{3, 0, 0, 0, 0, 7}, "Sync to cloud stopped"},
  };
  for (const auto& [status, text] : moves) EXPECT_EQ(cloud_move_text(status), text);
  EXPECT_EQ(cloud_move_button({3, 0, 0, 0, 0, 4}), "Choose a region");
  EXPECT_FALSE(cloud_move_button({3, 0, 0, 0, 0, 7}));

  EXPECT_FALSE(update_status_item(UpdateStatus::check_failed("x")));
  EXPECT_FALSE(update_status_item(UpdateStatus::up_to_date()));
  EXPECT_EQ(update_status_item(UpdateStatus::ready("2.1", ""))->tooltip, "Korvell 2.1 is downloaded and verified");
}

TEST(Tabs, DisplayOrderMovesAndClosing) {
  Shell shell = shell_with_tables({"A", "B", "C"});
  shell.tabs = {TableTab{"t2"}, TableTab{"t0"}};
  shell.page_tabs = {ShellPage::Settings, ShellPage::VersionControl};
  // Nothing saved: tables in workspace order, then pages in the fixed order.
  EXPECT_EQ(displayed_tabs(shell),
            (std::vector<ShellTab>{TableTab{"t0"}, TableTab{"t2"}, PageTab{ShellPage::VersionControl},
                                   PageTab{ShellPage::Settings}}));
  EXPECT_FALSE(move_tab(shell, 1, 1));
  EXPECT_FALSE(move_tab(shell, 0, 4));
  EXPECT_TRUE(move_tab(shell, 0, 2));
  EXPECT_EQ(displayed_tabs(shell)[2], ShellTab{TableTab{"t0"}});
  // A newly opened table goes after the saved entries; a closed one keeps its place.
  shell.tabs.push_back(TableTab{"t1"});
  EXPECT_EQ(displayed_tabs(shell).back(), ShellTab{TableTab{"t1"}});
  std::erase(shell.tabs, ShellTab{TableTab{"t0"}});
  shell.tabs.push_back(TableTab{"t0"});
  EXPECT_EQ(displayed_tabs(shell)[2], ShellTab{TableTab{"t0"}});
  // A tab whose table is gone is not shown.
  shell.tabs.push_back(TableTab{"deleted"});
  for (const auto& t : displayed_tabs(shell)) EXPECT_NE(t, ShellTab{TableTab{"deleted"}});
}

TEST(Tabs, ClosingMovesToTheMostRecentTable) {
  Shell shell = shell_with_tables({"A", "B", "C"});
  open_table(shell, 0);
  open_table(shell, 2);
  open_table(shell, 1);
  shell.history_rail_open = true;
  close_table_tab(shell, "t0");  // not on screen
  EXPECT_EQ(shell.active_table, 1u);
  close_table_tab(shell, "t1");  // on screen: the most recent remaining
  EXPECT_EQ(shell.active_table, 2u);
  close_table_tab(shell, "t2");
  EXPECT_FALSE(shell.table_tab_selected);
  EXPECT_FALSE(shell.history_rail_open);

  shell.page_tabs = {ShellPage::Settings, ShellPage::Enrichments};
  shell.page = ShellPage::Settings;
  close_page_tab(shell, ShellPage::Enrichments);
  EXPECT_EQ(shell.page, ShellPage::Settings);
  close_page_tab(shell, ShellPage::Settings);
  EXPECT_EQ(shell.page, ShellPage::Tables);
}

TEST(Tabs, CyclingSkipsTablesNeverOpened) {
  Shell shell = shell_with_tables({"A", "B", "C"});
  open_table(shell, 0);
  open_table(shell, 2);
  shell.tabs.push_back(TableTab{"t1"});  // a tab restored but never opened
  cycle_table_tab(shell, 1);
  EXPECT_EQ(shell.active_table, 0u);  // from C wraps to A, skipping B
  cycle_table_tab(shell, -1);
  EXPECT_EQ(shell.active_table, 2u);
  shell.recent_tables = {"t2"};
  shell.active_table = 0;  // not among the candidates: start from the first
  cycle_table_tab(shell, 1);
  EXPECT_EQ(shell.active_table, 2u);
}

TEST(Tabs, ReorderHoverTakesEachRowOnce) {
  Shell shell;
  int asked = 0;
  ReorderHoverFn take = [&](Shell&, const std::string&, const std::string&) { return ++asked, true; };
  ReorderHoverFn refuse = [&](Shell&, const std::string&, const std::string&) { return ++asked, false; };
  ReorderDrag drag{"agent-tabs", "a"};
  EXPECT_FALSE(reorder_drag_hover(shell, drag, "views", "b", take));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(reorder_drag_hover(shell, drag, "agent-tabs", "b", take));
  EXPECT_FALSE(reorder_drag_hover(shell, drag, "agent-tabs", "b", take));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shell.reorder_hover, (ReorderHover{"agent-tabs", "b"}));
  EXPECT_FALSE(reorder_drag_hover(shell, drag, "agent-tabs", "c", refuse));
  EXPECT_FALSE(reorder_drag_hover(shell, drag, "agent-tabs", "c", refuse));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(drag.current, "b");
}

TEST(WindowError, OneSentencePerFailure) {
  using model::ModelError;
  struct Case {
    WindowFailure failure;
    std::string code;
    std::string sentence;
  };
  const Case cases[] = {
      {ModelError(ModelError::StorageRecoveryRequired{}), "KORVELL_STORAGE_RECOVERY_REQUIRED",
       "Korvell storage recovery is required."},
      {ModelError(ModelError::SchemaTooNew{9, 3}), "KORVELL_SCHEMA_TOO_NEW", "Korvell could not complete that action."},
      {ModelError(ModelError::AuthorizationRevoked{}), "KORVELL_AUTH_UNAUTHORIZED",
       "Korvell could not complete that action."},
      {ModelError(ModelError::InvalidFormulaExpression{"SUM(("}), "KORVELL_INVALID_INPUT",
       "Korvell could not complete that action."},
      {model::user_error("KORVELL_AUTH_REVOKED", "Access changed before this could run. Try again."),
       "KORVELL_AUTH_REVOKED", "Access changed before this could run. Try again."},
      {InternalFailure{"Store lock poisoned"}, "KORVELL_INTERNAL_ERROR", "Korvell could not complete that action."},
  };
  for (const auto& c : cases) {
    const auto shown = window_error(c.failure);
    EXPECT_EQ(shown.code, c.code);
    EXPECT_EQ(shown.message, c.sentence);
  }
}

TEST(ConfirmDialog, Placement) {
  EXPECT_EQ(confirm_dialog_placement(800, 0), (ConfirmPlacement{640, 299}));
  EXPECT_EQ(confirm_dialog_placement(800, 1000), (ConfirmPlacement{640, 79}));
  EXPECT_EQ(confirm_dialog_placement(20, 100), (ConfirmPlacement{0, 16}));
  EXPECT_FALSE(confirm_height_changed(200, 200.5f));
  EXPECT_TRUE(confirm_height_changed(200, 200.6f));
}

TEST(RestartToUpdate, AsksOnlyWhileWorkRuns) {
  Shell shell = shell_with_tables({"A", "B"});
  open_table(shell, 0);
  EXPECT_EQ(restart_to_update_decision(shell), RestartDecision::Nothing);
  shell.update_status = UpdateStatus::ready("2.1", "");
  EXPECT_EQ(restart_to_update_decision(shell), RestartDecision::RestartNow);
  for (std::uint8_t phase : {3, 4, 5, 6, 9}) {
    shell.current_run = run(phase);
    EXPECT_EQ(restart_to_update_decision(shell), RestartDecision::RestartNow) << int(phase);
  }
  // The phases that show the stop button are the ones a restart would cut off.
  for (std::uint8_t phase : {0, 1, 2, 7, 8}) {
    shell.current_run = run(phase);
    EXPECT_EQ(restart_to_update_decision(shell), RestartDecision::Ask) << int(phase);
  }
  shell.current_run->table_id = "t1";  // another table's run
  EXPECT_EQ(restart_to_update_decision(shell), RestartDecision::RestartNow);
  shell.chats.push_back(AgentChatState{});
  shell.chats.back().turn_running = true;
  EXPECT_EQ(restart_to_update_decision(shell), RestartDecision::Ask);
}

}  // namespace
}  // namespace korvell::gpui
