#include "gpui/core/shell/window_layout.hpp"

#include <algorithm>
#include <cmath>

#include "gpui/core/shell/agent_drafts.hpp"
#include "gpui/core/shell/tab_order.hpp"

namespace korvell::gpui {

namespace {

int round_half_away(float v) { return static_cast<int>(std::round(v)); }

float width_limit(float viewport_width) {
  return std::max(kAgentPanelMinWidth, std::min(viewport_width - kSpaceForTheRest, kAgentPanelMaxWidth));
}

bool needs_no_workspace_message(const Shell& shell) {
  if (shell.workspace.is_open()) return false;
  if (shell.sidebar_error) return true;
  if (shell.pending_cloud_open) return !shell.cloud_open_name.has_value();
  return false;
}

MainAreaView main_area(const Shell& shell) {
  switch (shell.page) {
    case ShellPage::Tables:
      if (!shell.workspace.is_open()) return {MainBody::TablePage, "table-page"};
      if (shell.workspace.tables.empty()) return {MainBody::NoTables, "no-tables"};
      if (!shell.table_tab_selected) return {MainBody::TablesHome, "tables-home"};
      return {MainBody::TablePage, "table-page"};
    case ShellPage::Enrichments:
      return {MainBody::EnrichmentsPage, "enrichments-page"};
    case ShellPage::Integrations:
      return {MainBody::IntegrationsPage, "integrations-page"};
    case ShellPage::Interfaces:
      if (shell.pending_interface) {
        return {MainBody::InterfaceDashboard, "interface-" + *shell.pending_interface, true};
      }
      return {MainBody::InterfacesHub, "interfaces-hub"};
    case ShellPage::VersionControl:
      return {MainBody::VersionControlPage, "version-control-page"};
    case ShellPage::Settings:
      return {MainBody::SettingsPage, "settings-page"};
  }
  return {};
}

AgentPanelView agent_panel(const Shell& shell, float viewport_width) {
  AgentPanelView view;
  view.open = shell.agent_panel_open;
  view.width = agent_panel_width(shell.agent_panel_width, viewport_width);
  if (needs_no_workspace_message(shell)) {
    view.body = AgentBody::NoWorkspace;
    view.message = "No workspace open. Open one from the workspace menu in the status bar.";
  } else if (shell.chat_list_error) {
    view.body = AgentBody::ListError;
    view.message = *shell.chat_list_error;
  } else if (shell.agent_panel_mode == AgentPanelMode::Bots) {
    view.body = AgentBody::Bots;
  } else if (!shell.chat_list_loaded) {
    view.body = AgentBody::Loading;
    view.message = "Loading chats\u2026";
  } else {
    const AgentChatState* selected = nullptr;
    if (shell.selected_chat) {
      for (const auto& c : shell.chats) {
        if (c.id == *shell.selected_chat) selected = &c;
      }
    }
    const bool ask_adapters = selected == nullptr || !selected->has_live_session;
    const bool none_available = !shell.agent_runtime || shell.agent_runtime->available_adapters.empty();
    if (ask_adapters && none_available) {
      view.body = AgentBody::ProvidersOff;
      view.message = "All agent providers are off.";
    } else if (selected != nullptr) {
      view.body = AgentBody::Chat;
      view.chat_id = selected->id;
      const std::string name = chat_display_name(shell, *selected);
      std::uint8_t state = 0;
      if (shell.agent_runtime) {
        const auto& rt = *shell.agent_runtime;
        if (auto m = rt.connection_marks.find(selected->id); m != rt.connection_marks.end()) {
          state = m->second;
        } else if (rt.start_requested.contains(selected->id) && !rt.start_failed.contains(selected->id)) {
          state = 1;
        }
      }
      view.composer_placeholder = state == 1   ? "Connecting to " + name
                                  : state == 2 ? "Sign in to message " + name
                                               : "Message " + name;
    } else {
      view.body = AgentBody::NoChatSelected;
      view.message = "No chat selected Use + or history to start or reopen a chat.";
    }
  }
  return view;
}

std::vector<ToastView> toasts(const Shell& shell) {
  std::vector<ToastView> out;
  if (shell.agent_notice) {
    ToastView t;
    t.id = "agent-notice-toast";
    t.title = shell.agent_notice->title;
    t.text = shell.agent_notice->text;
    t.buttons.push_back({"agent-notice-open", "Open chat"});
    t.dismiss_id = "agent-notice-dismiss";
    out.push_back(std::move(t));
  }
  if (shell.trash_undo_pending) {
    ToastView t;
    t.id = "agent-trash-toast";
    t.title = "Chat moved to Trash";
    t.buttons.push_back({"agent-trash-undo", "Undo"});
    t.dismiss_id = "agent-trash-dismiss";
    out.push_back(std::move(t));
  }
  if (shell.star_prompt_offered && !shell.trash_undo_pending) {
    ToastView t;
    t.id = "star-prompt";
    t.title = "Enjoying Korvell?";
    t.text = "A GitHub star helps a lot.";
    t.buttons = {{"star-prompt-star", "Star on GitHub"},
                 {"star-prompt-later", "Maybe later"},
                 {"star-prompt-never", "Don't ask again"}};
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

int agent_panel_width(float preferred, float viewport_width) {
  return std::max(static_cast<int>(kAgentPanelMinWidth),
                  std::min(round_half_away(preferred), static_cast<int>(width_limit(viewport_width))));
}

float agent_panel_width_from_drag(float viewport_width, float pointer_x) {
  return static_cast<float>(agent_panel_width(std::round(viewport_width - pointer_x), viewport_width));
}

std::vector<TabView> list_tab_items(const Shell& shell) {
  std::vector<TabView> items;
  const TableEntry* active = shell.active_table_entry();
  for (const auto& tab : displayed_tabs(shell)) {
    TabView item;
    item.tab = tab;
    if (const auto* page = std::get_if<PageTab>(&tab)) {
      item.label = std::string(page_label(page->page));
      item.active = shell.page == page->page;
    } else {
      const auto& id = std::get<TableTab>(tab).table_id;
      const auto& tables = shell.workspace.tables;
      auto it = std::find_if(tables.begin(), tables.end(), [&](const TableEntry& t) { return t.id == id; });
      if (it == tables.end()) continue;  // a saved tab of a table that is gone
      item.label = it->name;
      item.icon = "icons/table.svg";
      item.active =
          shell.page == ShellPage::Tables && shell.table_tab_selected && active != nullptr && active->id == id;
    }
    item.close_opacity = item.active ? 0.7 : 0.0;
    item.close_label = "Close " + item.label;
    items.push_back(std::move(item));
  }
  return items;
}

ShellView render_shell(const Shell& shell, float viewport_width) {
  ShellView view;
  view.sidebar_open = shell.sidebar_open;
  view.sidebar_error = shell.sidebar_error;
  if (auto session = shell.workspace.session()) view.workspace_name = session->name;
  for (const auto& t : shell.workspace.tables) view.table_names.push_back(t.name);
  view.main = main_area(shell);
  view.tabs = list_tab_items(shell);
  view.agent = agent_panel(shell, viewport_width);
  view.toasts = toasts(shell);
  view.click_away = shell.panel_flags.any_popover();
  const TableEntry* active = shell.active_table_entry();
  view.column_editor = shell.column_editor_table_id && shell.page == ShellPage::Tables && active != nullptr &&
                       !(shell.record_view && !shell.history_rail_open) && *shell.column_editor_table_id == active->id;
  return view;
}

WindowPrefs window_prefs_of(const Shell& shell) {
  WindowPrefs prefs;
  prefs.appearance = shell.appearance;
  prefs.ui_zoom = shell.ui_zoom;
  prefs.agent_panel_width = shell.agent_panel_width;
  prefs.link_color = shell.link_color;
  prefs.skip_escalation_confirm = shell.skip_escalation_confirm;
  prefs.full_name = shell.full_name;
  prefs.time_zone = shell.time_zone;
  prefs.table_freeze = shell.table_freeze;
  prefs.workspaces = shell.workspace_prefs;
  if (shell.current_workspace_id) {
    WorkspaceTabs& entry = prefs.workspaces[*shell.current_workspace_id];
    entry.tab_order.clear();
    for (const auto& tab : displayed_tabs(shell)) {
      if (std::holds_alternative<TableTab>(tab)) entry.tab_order.push_back(tab);
    }
    const TableEntry* active = shell.active_table_entry();
    entry.active_table_id = active ? std::optional<std::string>(active->id) : std::nullopt;
    if (shell.chat_list_loaded) {
      entry.agent_tab_order.clear();
      for (const auto& chat : shell.chats) {
        if (chat.tab_id) entry.agent_tab_order.push_back(*chat.tab_id);
      }
    }
  }
  return prefs;
}

Bookkeeping refresh_bookkeeping(Shell& shell, float viewport_width) {
  Bookkeeping out;
  WindowPrefs current = window_prefs_of(shell);
  if (!(current == shell.saved_prefs)) {
    shell.saved_prefs = current;
    out.save = std::move(current);
  }
  // Navigation targets are used at most once, by their own page.
  if (shell.page == ShellPage::Settings) shell.pending_settings_section = kSettingsSectionNone;

  if (shell.agent_panel_open) {
    if (!shell.chat_list_loaded && !shell.chat_list_load_started && !shell.chat_list_error &&
        !shell.agent_warmup_pending && shell.workspace.is_open()) {
      shell.chat_list_load_started = true;
      out.start_chat_list_load = true;
    }
    if (shell.new_chat_request && shell.chat_list_loaded) {
      out.open_new_draft = shell.new_chat_request;
      shell.new_chat_request.reset();
    }
  }
  shell.agent_panel_last_width = static_cast<float>(agent_panel_width(shell.agent_panel_width, viewport_width));
  return out;
}

}  // namespace korvell::gpui
