#include "gpui/core/shell/frame_views.hpp"

#include <algorithm>

#include "gpui/core/shell/format_count.hpp"

namespace korvell::gpui {

namespace {

using Kind = UpdateStatus::Kind;

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::string(n == 1 ? one : many);
}

const TableEntry* current_table(const Shell& shell) { return shell.active_table_entry(); }

}  // namespace

SidebarVersionLine sidebar_version_line(const UpdateStatus& status, std::string_view running_version) {
  const std::string v = "v" + std::string(running_version);
  switch (status.kind) {
    case Kind::Idle:
      return {v, true};
    case Kind::UpToDate:
      return {v + " \u00b7 Up to date", true};
    case Kind::CheckFailed:
      return {v + " \u00b7 Couldn't check for updates", true};
    case Kind::Downloading:
      return {v + " \u00b7 Downloading " + status.version + "\u2026 " + std::to_string(status.percent) + "%", false};
    case Kind::Ready:
      return {v + " \u00b7 " + status.version + " installs on restart", false};
    case Kind::DownloadAvailable:
      return {v + " \u00b7 " + status.version + " available", true};
    case Kind::Failed:
      return {v + " \u00b7 Update failed", true};
    case Kind::Unavailable:
      if (status.message == kUpdateReasonManaged) return {v + " \u00b7 Updates managed by your organization", false};
      if (status.message == kUpdateReasonMoveToApplications) return {v + " \u00b7 " + status.message, false};
      return {v, false};
  }
  return {v, false};
}

SidebarView render_sidebar(const Shell& shell, std::string_view running_version) {
  SidebarView view;
  view.visible = shell.sidebar_open;
  if (!view.visible) return view;
  auto session = shell.workspace.session();
  view.workspace_label = session ? session->name : "Workspace";
  const bool highlight = shell.page == ShellPage::Tables &&
                         std::any_of(shell.tabs.begin(), shell.tabs.end(),
                                     [](const ShellTab& t) { return std::holds_alternative<TableTab>(t); });
  if (shell.workspace.is_open()) {
    for (std::size_t i = 0; i < shell.workspace.tables.size(); ++i) {
      const auto& t = shell.workspace.tables[i];
      view.tables.push_back({t.id, t.name, highlight && i == shell.active_table, t.forked});
    }
  }
  if (shell.sidebar_error) {
    SidebarErrorCard card;
    card.detail = *shell.sidebar_error;
    if (const auto& notice = shell.expired_workspace_notice) {
      for (NoticeAction action : {notice->actions.first, notice->actions.second}) {
        if (action == NoticeAction::Export) {
          card.buttons.push_back({"sidebar-expired-export", "Export unsent edits", ""});
        } else {
          card.buttons.push_back({"sidebar-expired-discard",
                                  notice->discard_armed
                                      ? "Discard " + std::to_string(notice->unsent_count) + " unsent " +
                                            plural(notice->unsent_count, "edit", "edits") + " and reopen"
                                      : "Discard and reopen",
                                  ""});
        }
      }
      if (notice->note) card.notes.push_back(*notice->note);
    }
    if (const auto& kept = shell.kept_copy_notice) {
      card.buttons.push_back({"sidebar-kept-export", "Export unsent changes", ""});
      card.buttons.push_back({"sidebar-kept-discard",
                              kept->discard_armed ? "Discard " + std::to_string(kept->unsent_count) + " unsent " +
                                                        plural(kept->unsent_count, "change", "changes") + " and remove"
                                                  : "Discard and remove",
                              ""});
      if (kept->note) card.notes.push_back(*kept->note);
    }
    if (shell.sidebar_error_kind == 0 && !shell.account_identity && shell.sign_in_available) {
      card.buttons.push_back({"sidebar-sign-in", "Sign in", ""});
    }
    view.error = std::move(card);
  }
  if (shell.update_status.kind == Kind::Ready && !shell.update_card_dismissed) {
    view.update_card = SidebarUpdateCard{"Update to " + shell.update_status.version,
                                         "Korvell " + shell.update_status.version + " is downloaded and verified"};
  } else {
    view.version_line = sidebar_version_line(shell.update_status, running_version);
  }
  const bool cloud = std::holds_alternative<CloudWorkspace>(shell.workspace.kind) ||
                     std::holds_alternative<CloudWorkspaceOpening>(shell.workspace.kind);
  view.account_kind_label = shell.account_identity && cloud ? "Cloud" : "Local";
  return view;
}

std::vector<TitleButtonView> render_title_bar(const Shell& shell, const KeyCapOf& key_cap) {
  auto with_keys = [&](std::string title, std::string_view action) {
    const std::string cap = key_cap ? key_cap(action) : std::string();
    return cap.empty() ? title : title + " (" + cap + ")";
  };
  const auto page = shell.page;
  std::vector<TitleButtonView> out;
  out.push_back({"sidebar", "icons/panel-left.svg", shell.sidebar_open, "Tables", "korvell::ToggleSidebar", false});
  out.push_back({"enrichments", "icons/layers.svg", page == ShellPage::Enrichments,
                 with_keys("Enrichments", "korvell::ToggleEnrichments"), "korvell::ToggleEnrichments", false});
  out.push_back({"integrations", "icons/plug.svg", page == ShellPage::Integrations,
                 with_keys("Integrations", "korvell::ToggleIntegrations"), "korvell::ToggleIntegrations", false});
  out.push_back({"interfaces", "icons/layout-dashboard.svg", page == ShellPage::Interfaces,
                 with_keys("Interfaces", "korvell::ToggleInterfaces"), "korvell::ToggleInterfaces", false});
  if (shell.star_prompt_open) {
    out.push_back({"star-on-github", "icons/star.svg", false, "Star Korvell on GitHub", "", true});
  }
  out.push_back({"version-control", "icons/git-branch.svg", page == ShellPage::VersionControl,
                 with_keys("Version control", "korvell::ToggleVersionControl"), "korvell::ToggleVersionControl", true});
  out.push_back({"agent", "icons/message-square.svg", shell.agent_panel_open,
                 with_keys(shell.agent_panel_open ? "Hide agent panel" : "Show agent panel", "korvell::ToggleAgent"),
                 "korvell::ToggleAgent", true});
  out.push_back({"settings", "icons/settings.svg", page == ShellPage::Settings,
                 with_keys("Settings", "korvell::ToggleSettings"), "korvell::ToggleSettings", true});
  return out;
}

std::string status_run_text(const TableRunSnapshot& run) {
  if (run.multi_column) {
    std::string p = format_count(run.column_processed) + " / " + format_count(run.column_total);
    if (run.phase == 2) p = "Stopping \u00b7 " + p + " \u00b7 calls already sent can take up to 5 min";
    return "Enriching " + format_count(run.column_count) + " columns \u00b7 " + p;
  }
  if (run.finished_on_cloud) {
    return run.label + (run.unsynced_results != 0 ? " \u00b7 Results can't sync"
                                                  : " \u00b7 Finished on Cloud \u00b7 results syncing");
  }
  const std::string base = run.rows_only   ? format_count(run.processed) + " rows"
                           : run.has_total ? format_count(run.processed) + " / " + format_count(run.total)
                                           : "Starting";
  std::string phase;
  switch (run.phase) {
    case 0:
      phase = "Starting";
      break;
    case 1:
      phase = run.reason == "reconnecting" ? "Reconnecting\u2026 \u00b7 " + base : base;
      break;
    case 2:
      phase = "Stopping \u00b7 " + base + " \u00b7 calls already sent can take up to 5 min";
      break;
    case 3:
      phase = "Stopped \u00b7 " + base;
      break;
    case 4:
      phase = "Done";
      break;
    case 5:
      phase = "Failed";
      break;
    case 6:
      phase = "Needs review";
      break;
    case 8: {
      const std::string r = run.reason.value_or("");
      if (r == "transient" || r == "unknown_outcome") {
        phase = "Waiting \u00b7 cloud not answering";
      } else if (r == "forbidden") {
        phase = "Waiting \u00b7 access changed";
      } else if (r == "local_stale") {
        phase = "Waiting \u00b7 reopen the workspace";
      } else if (r == "rate_limited") {
        phase = "Waiting \u00b7 rate limited";
      } else if (r == "authentication") {
        phase = "Waiting \u00b7 sign in again";
      } else if (r == "update_required") {
        phase = "Update Korvell to follow this run";
      } else {
        phase = "Waiting";
      }
      break;
    }
    case 9:
      phase = "Paused at " + base;
      break;
    default:
      phase = "Waiting";
  }
  return run.label + " \u00b7 " + phase;
}

std::string status_run_look(const TableRunSnapshot& run) {
  if (run.finished_on_cloud && run.unsynced_results != 0) return "failed";
  if (run.phase <= 2) return "progress";
  if (run.phase <= 4) return "ended";
  if (run.phase == 5) return "failed";
  return "attention";
}

std::optional<std::string> auto_run_text(const AutoRunStatus& status) {
  switch (status.kind) {
    case 0:
      if (status.queued_known && status.queued > 0) return "Auto-run \u00b7 " + format_count(status.queued) + " queued";
      return "Auto-run on";
    case 1:
      return std::nullopt;
    case 2:
      return "Auto-run expired";
    case 3:
      return "Auto-run stopped: over 10,000 rows queued";
    case 4:
      return "Auto-run stopped: a column or its view changed";
    case 5:
      return "Auto-run paused until tomorrow";
    default: {
      const std::string& r = status.reason_code;
      if (r == "armed_by_lost_admin") {
        return "Auto-run off: the admin who turned it on lost access. Turn it on again.";
      }
      static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
          {"no_key", "add an API key"},
          {"not_allowed", "provider turned off"},
          {"missing_view", "its view was deleted"},
          {"upstream_not_run", "a column it reads has not run"},
          {"dependency_cycle", "its columns read each other"},
          {"approval_required", "needs approval in Permissions"},
          {"cloud_only_provider", "runs in the cloud only"},
      };
      std::string_view text = "the run was refused";
      for (const auto& [code, t] : kReasons) {
        if (code == r) text = t;
      }
      return "Auto-run stopped: " + std::string(text);
    }
  }
}

std::string cloud_move_text(const CloudMoveStatus& status) {
  switch (status.kind) {
    case 0: {
      unsigned percent = 0;
      if (status.step == 1) {
        percent = status.total == 0 ? 0 : std::min(status.done, status.total) * 90u / status.total;
      } else if (status.step == 2) {
        percent = 95;
      } else if (status.step >= 3) {
        percent = 99;
      }
      return "Syncing to cloud \u00b7 " + std::to_string(percent) + "%";
    }
    case 1:
      return "Synced to cloud";
    case 2:
      return "Sync to cloud paused \u00b7 retrying in " + std::to_string(status.retry_seconds) + "s";
    default:
      return status.stop_reason == 0 ? "Kept on this device" : "Sync to cloud stopped";
  }
}

std::optional<std::string> cloud_move_button(const CloudMoveStatus& status) {
  if (status.kind == 2) return "Retry";
  if (status.kind != 3) return std::nullopt;
  switch (status.stop_reason) {
    case 0:
      return "Open cloud workspace";
    case 2:
      return "Sign in";
    case 4:
      return "Choose a region";
    default:
      return std::nullopt;
  }
}

std::optional<StatusItemView> update_status_item(const UpdateStatus& status) {
  using K = StatusItemView::Kind;
  switch (status.kind) {
    case Kind::Downloading:
      return StatusItemView{"status-update-progress", K::Text,
                            "Downloading update\u2026 " + std::to_string(status.percent) + "%"};
    case Kind::Ready:
      return StatusItemView{"status-update", K::Button, "Update available \u00b7 Restart to update",
                            "Korvell " + status.version + " is downloaded and verified"};
    case Kind::DownloadAvailable:
      return StatusItemView{"status-update-download", K::Button, "Update available \u00b7 Download",
                            "Download Korvell " + status.version + " and run it to update"};
    case Kind::Failed:
      return StatusItemView{"status-update-failed", K::Button, "Update failed",
                            status.message + " Click to try again."};
    case Kind::Unavailable:
      if (status.message == kUpdateReasonMoveToApplications) {
        return StatusItemView{"status-update-move", K::Text, status.message};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::vector<StatusItemView> render_status_bar(const Shell& shell) {
  using K = StatusItemView::Kind;
  std::vector<StatusItemView> items;
  auto session = shell.workspace.session();
  const std::string ws_name = session ? session->name : "Workspace";
  items.push_back({"status-workspace", K::Dropdown, ws_name, "Workspace: " + ws_name, "icons/database.svg"});
  const TableEntry* table = current_table(shell);
  if (table != nullptr) {
    items.push_back({"status-table", K::Button, table->name, "Table: " + table->name, "icons/table-2.svg"});
  }
  if (shell.page == ShellPage::Interfaces) {
    std::string text = "Interfaces";
    if (shell.pending_interface && shell.interface_title) {
      text = "Interfaces / " + *shell.interface_title + " / " + shell.interface_page_title.value_or("");
    }
    items.push_back({"status-interfaces", K::Button, text, "", "icons/layout-dashboard.svg"});
  }
  bool run_shown = false;
  if (shell.page == ShellPage::Tables && table != nullptr) {
    const auto counts = shell.status_row_counts.value_or(std::pair<std::uint64_t, std::uint64_t>{0, 0});
    items.push_back(
        {"status-rows", K::Text, format_count(counts.first) + " / " + format_count(counts.second) + " rows"});
    if (shell.current_run && shell.current_run->table_id == table->id) {
      const auto& run = *shell.current_run;
      run_shown = true;
      StatusItemView item{"status-run", K::Text, status_run_text(run)};
      item.look = status_run_look(run);
      items.push_back(std::move(item));
      if (!run.run_id.empty() && run_phase_active(run.phase)) {
        items.push_back({"status-run-stop", K::Button, "Stop run",
                         "Stop sending new rows on this table; results already back are kept"});
      } else if (run.phase == 9 && !run.cloud) {
        items.push_back({"status-run-stop-paused", K::Button, "Stop run",
                         "End this paused search job; rows already imported stay"});
      }
    }
  }
  if (shell.page == ShellPage::VersionControl && shell.vc_count_text) {
    items.push_back({"status-vc-count", K::Text, *shell.vc_count_text});
  }
  if (shell.grid) {
    const auto rows = shell.grid->selection.chosen_rows;
    if (rows == 1) {
      items.push_back({"status-selection", K::Text, "1 row selected"});
    } else if (rows > 1) {
      items.push_back({"status-selection", K::Text, format_count(rows) + " rows selected"});
    }
  }
  if (shell.page == ShellPage::Tables && table != nullptr && !run_shown && shell.auto_run &&
      shell.auto_run->table_id == table->id) {
    if (auto text = auto_run_text(*shell.auto_run)) items.push_back({"status-auto-run", K::Text, *text});
  }
  if (shell.cloud_move) {
    items.push_back({"status-cloud-move", K::Text, cloud_move_text(*shell.cloud_move)});
    if (auto label = cloud_move_button(*shell.cloud_move)) {
      items.push_back({"status-cloud-move-retry", K::Button, *label});
    }
  }
  if (shell.cloud_update_required) items.push_back({"status-update-required", K::Text, "Update required"});
  if (auto update = update_status_item(shell.update_status)) items.push_back(std::move(*update));
  if (shell.commit_status) items.push_back({"status-commit", K::Button, *shell.commit_status});
  return items;
}

}  // namespace korvell::gpui
