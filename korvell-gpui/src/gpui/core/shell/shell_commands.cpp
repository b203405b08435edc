#include "gpui/core/shell/shell_commands.hpp"

#include <algorithm>
#include <cmath>

#include "gpui/core/shell/tab_order.hpp"

namespace korvell::gpui {

namespace {

void move_agent_tab(Shell& shell, int step) {
  if (!shell.selected_chat) return;
  std::vector<std::size_t> with_tabs;
  for (std::size_t i = 0; i < shell.chats.size(); ++i) {
    if (shell.chats[i].tab_id) with_tabs.push_back(i);
  }
  for (std::size_t k = 0; k < with_tabs.size(); ++k) {
    if (shell.chats[with_tabs[k]].id != *shell.selected_chat) continue;
    if ((step < 0 && k == 0) || (step > 0 && k + 1 == with_tabs.size())) return;
    std::swap(shell.chats[with_tabs[k]], shell.chats[with_tabs[step < 0 ? k - 1 : k + 1]]);
    return;
  }
}

bool shows_page(const Shell& shell) { return shell.page != ShellPage::Tables; }

}  // namespace

std::string_view page_surface_name(ShellPage page) {
  switch (page) {
    case ShellPage::Tables:
      return "tables";
    case ShellPage::Enrichments:
      return "enrichments";
    case ShellPage::Integrations:
      return "integrations";
    case ShellPage::Interfaces:
      return "interfaces";
    case ShellPage::VersionControl:
      return "version_control";
    case ShellPage::Settings:
      return "settings";
  }
  return "tables";
}

std::optional<ShellPage> show_page(Shell& shell, ShellPage page) {
  const bool was_current = shell.page == page;
  if (page != ShellPage::Tables &&
      std::find(shell.page_tabs.begin(), shell.page_tabs.end(), page) == shell.page_tabs.end()) {
    shell.page_tabs.push_back(page);
    shell.tabs.push_back(PageTab{page});
  }
  shell.page = page;
  if (was_current || page == ShellPage::Tables) return std::nullopt;
  return page;
}

std::optional<ShellPage> toggle_page(Shell& shell, ShellPage page) {
  if (shell.page == page) {
    shell.page = ShellPage::Tables;
    return std::nullopt;
  }
  return show_page(shell, page);
}

void close_page(Shell& shell, ShellPage page) {
  std::erase(shell.page_tabs, page);
  std::erase_if(shell.tabs, [&](const ShellTab& t) {
    const auto* p = std::get_if<PageTab>(&t);
    return p != nullptr && p->page == page;
  });
  shell.page = ShellPage::Tables;
}

std::optional<ShellPage> apply_invite_code(Shell& shell, std::string code) {
  replace_pending_invite_code(shell, std::move(code));
  return show_page(shell, ShellPage::Settings);
}

std::optional<ShellPage> apply_interface_link(Shell& shell, std::string interface_id) {
  shell.interface_error.reset();
  shell.interface_list_error.reset();
  shell.pending_interface = std::move(interface_id);
  return show_page(shell, ShellPage::Interfaces);
}

void remember_recent_table(Shell& shell, const std::string& table_id) {
  if (std::find(shell.recent_tables.begin(), shell.recent_tables.end(), table_id) == shell.recent_tables.end()) {
    shell.recent_tables.push_back(table_id);
  }
}

int grid_row_height(std::uint8_t zoom_tenths) { return static_cast<int>(std::round(44.0 * zoom_tenths / 10.0)); }

CommandOutcome apply_shell_command(Shell& shell, Command command) {
  CommandOutcome out;
  out.consumed = true;
  auto zoom_to = [&](int level) {
    shell.ui_zoom = static_cast<std::uint8_t>(std::clamp(level, int(kZoomMin), int(kZoomMax)));
    out.zoom_changed = true;
  };
  switch (command) {
    case Command::ToggleSidebar:
      shell.sidebar_open = !shell.sidebar_open;
      break;
    case Command::ToggleAgent:
      shell.agent_panel_open = !shell.agent_panel_open;
      break;
    case Command::ToggleEnrichments:
      out.page_viewed = toggle_page(shell, ShellPage::Enrichments);
      break;
    case Command::ToggleIntegrations:
      out.page_viewed = toggle_page(shell, ShellPage::Integrations);
      break;
    case Command::ToggleInterfaces:
      shell.pending_interface.reset();
      out.page_viewed = toggle_page(shell, ShellPage::Interfaces);
      break;
    case Command::ToggleVersionControl:
      out.page_viewed = toggle_page(shell, ShellPage::VersionControl);
      break;
    case Command::ToggleSettings:
      out.page_viewed = toggle_page(shell, ShellPage::Settings);
      break;
    case Command::ToggleCommandPalette:
      shell.panel_flags.filter = shell.panel_flags.sort = shell.panel_flags.fields = false;
      out.open_palette = true;
      break;
    case Command::ZoomIn:
      zoom_to(shell.ui_zoom + 1);
      break;
    case Command::ZoomOut:
      zoom_to(shell.ui_zoom - 1);
      break;
    case Command::ResetZoom:
      zoom_to(kZoomDefault);
      break;
    case Command::FocusSearch:
      shell.page = ShellPage::Tables;
      out.focus_table_search = true;
      break;
    case Command::OpenFilter:
      if (shell.page == ShellPage::Tables && shell.panel_flags.filter) {
        shell.panel_flags.filter = false;
      } else {
        shell.page = ShellPage::Tables;
        shell.panel_flags.sort = false;
        shell.panel_flags.filter = shell.active_table_entry() != nullptr;
      }
      break;
    case Command::OpenSort:
      if (shell.page == ShellPage::Tables && shell.panel_flags.sort) {
        shell.panel_flags.sort = false;
      } else {
        shell.page = ShellPage::Tables;
        shell.panel_flags.filter = false;
        shell.panel_flags.sort = shell.active_table_entry() != nullptr;
      }
      break;
    case Command::OpenFields:
      shell.page = ShellPage::Tables;
      shell.panel_flags.fields = !shell.panel_flags.fields && shell.active_table_entry() != nullptr;
      break;
    case Command::CloseTab:
      if (shows_page(shell)) {
        close_page(shell, shell.page);
      } else if (const TableEntry* active = shell.table_tab_selected ? shell.active_table_entry() : nullptr) {
        close_table_tab(shell, std::string(active->id));
      }
      break;
    case Command::ClosePanel: {
      const bool closable = shows_page(shell) && !(shell.page == ShellPage::Interfaces && shell.pending_interface);
      if (!closable) return CommandOutcome{};
      close_page(shell, shell.page);
      break;
    }
    case Command::NextTableTab:
      cycle_table_tab(shell, 1);
      break;
    case Command::PrevTableTab:
      cycle_table_tab(shell, -1);
      break;
    case Command::MoveAgentTabLeft:
      move_agent_tab(shell, -1);
      break;
    case Command::MoveAgentTabRight:
      move_agent_tab(shell, 1);
      break;
    case Command::CheckForUpdates:
      out.check_for_updates = true;
      break;
    case Command::CreateDiagnosticBundle:
      out.diagnostic_bundle = true;
      break;
    case Command::UndoTableChange:
    case Command::RedoTableChange:
    case Command::SelectAllRows:
      // The version history and the grid handle these once they exist; with
      // nothing to act on the command is consumed and does nothing.
      break;
    default:
      return CommandOutcome{};
  }
  return out;
}

}  // namespace korvell::gpui
