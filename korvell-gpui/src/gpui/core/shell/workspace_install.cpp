#include "gpui/core/shell/workspace_install.hpp"

#include <algorithm>

namespace korvell::gpui {

void install_open_workspace(Shell& shell, std::shared_ptr<WorkspaceSession> session, std::vector<TableEntry> tables) {
  const std::string id = session->registry_id;
  shell.workspace = OpenWorkspace{LocalWorkspace{std::move(session)}, std::move(tables)};
  shell.workspace_loading = false;
  if (!shell.keep_sidebar_error) shell.sidebar_error.reset();
  shell.current_workspace_id = id;

  // Page tabs stay; table tabs come from the workspace's saved order.
  std::erase_if(shell.tabs, [](const ShellTab& t) { return std::holds_alternative<TableTab>(t); });
  std::optional<std::string> saved_active;
  if (auto it = shell.workspace_prefs.find(id); it != shell.workspace_prefs.end()) {
    for (const auto& tab : it->second.tab_order) {
      if (std::holds_alternative<TableTab>(tab)) shell.tabs.push_back(tab);
    }
    shell.tab_order = it->second.tab_order;
    saved_active = it->second.active_table_id;
  }
  const auto& list = shell.workspace.tables;
  shell.active_table = 0;
  if (saved_active) {
    auto found = std::find_if(list.begin(), list.end(), [&](const TableEntry& t) { return t.id == *saved_active; });
    if (found != list.end()) shell.active_table = static_cast<std::size_t>(found - list.begin());
  }
  shell.table_tab_selected = false;
  if (const TableEntry* active = shell.active_table_entry()) {
    for (const auto& tab : shell.tabs) {
      if (const auto* t = std::get_if<TableTab>(&tab); t != nullptr && t->table_id == active->id) {
        shell.table_tab_selected = true;
      }
    }
    ++shell.data_generation;  // the active table's load
    shell.commit_status.reset();
  }
}

void report_workspace_open_failure(Shell& shell, const std::string& message) {
  shell.workspace_loading = false;
  shell.sidebar_error = message;
}

}  // namespace korvell::gpui
