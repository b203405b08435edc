#include "gpui/core/shell/tab_order.hpp"

#include <algorithm>
#include <array>

#include "gpui/core/shell/shell_commands.hpp"

namespace korvell::gpui {

namespace {

bool has_table_tab(const Shell& shell, const std::string& id) {
  return std::any_of(shell.tabs.begin(), shell.tabs.end(), [&](const ShellTab& t) {
    const auto* table = std::get_if<TableTab>(&t);
    return table != nullptr && table->table_id == id;
  });
}

bool contains(const std::vector<ShellTab>& list, const ShellTab& tab) {
  return std::find(list.begin(), list.end(), tab) != list.end();
}

}  // namespace

std::vector<std::string> workspace_table_ids(const Shell& shell) {
  std::vector<std::string> ids;
  if (!shell.workspace.is_open()) return ids;
  for (const auto& t : shell.workspace.tables) ids.push_back(t.id);
  return ids;
}

std::vector<ShellTab> displayed_tabs(const Shell& shell, const std::vector<std::string>& table_ids) {
  std::vector<ShellTab> candidates;
  for (const auto& id : table_ids) {
    if (has_table_tab(shell, id)) candidates.push_back(TableTab{id});
  }
  static constexpr std::array kPageOrder{ShellPage::VersionControl, ShellPage::Enrichments, ShellPage::Integrations,
                                         ShellPage::Settings, ShellPage::Interfaces};
  for (ShellPage page : kPageOrder) {
    if (std::find(shell.page_tabs.begin(), shell.page_tabs.end(), page) != shell.page_tabs.end()) {
      candidates.push_back(PageTab{page});
    }
  }
  std::vector<ShellTab> shown;
  if (candidates.empty()) return shown;
  for (const auto& saved : shell.tab_order) {
    if (contains(candidates, saved) && !contains(shown, saved)) shown.push_back(saved);
  }
  for (const auto& c : candidates) {
    if (!contains(shown, c)) shown.push_back(c);
  }
  return shown;
}

std::vector<ShellTab> displayed_tabs(const Shell& shell) { return displayed_tabs(shell, workspace_table_ids(shell)); }

bool move_tab(Shell& shell, std::size_t from, std::size_t to) {
  std::vector<ShellTab> list = displayed_tabs(shell);
  if (from == to || from >= list.size() || to >= list.size()) return false;
  ShellTab moved = list[from];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  for (const auto& old : shell.tab_order) {
    if (!contains(list, old)) list.push_back(old);
  }
  shell.tab_order = std::move(list);
  return true;
}

void switch_to_table_tab(Shell& shell, std::size_t position) {
  const auto& tables = shell.workspace.tables;
  if (position >= tables.size()) return;
  shell.commit_status.reset();
  shell.active_table = position;
  shell.table_tab_selected = true;
  ++shell.data_generation;
  remember_recent_table(shell, tables[position].id);
}

void close_table_tab(Shell& shell, const std::string& table_id) {
  const TableEntry* current = shell.table_tab_selected ? shell.active_table_entry() : nullptr;
  const bool was_current = current != nullptr && current->id == table_id;
  const bool had_recent = !shell.recent_tables.empty();
  std::erase_if(shell.tabs, [&](const ShellTab& t) {
    const auto* table = std::get_if<TableTab>(&t);
    return table != nullptr && table->table_id == table_id;
  });
  std::erase(shell.recent_tables, table_id);
  if (!shell.workspace.is_open() || !was_current || !had_recent) return;
  if (!shell.recent_tables.empty()) {
    const std::string& candidate = shell.recent_tables.back();
    const auto& tables = shell.workspace.tables;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (tables[i].id == candidate && has_table_tab(shell, candidate)) return switch_to_table_tab(shell, i);
    }
  }
  // No table left to show.
  shell.table_tab_selected = false;
  shell.history_rail_open = false;
  shell.record_view.reset();
  shell.version_preview.reset();
}

void close_page_tab(Shell& shell, ShellPage page) {
  std::erase(shell.page_tabs, page);
  std::erase_if(shell.tabs, [&](const ShellTab& t) {
    const auto* p = std::get_if<PageTab>(&t);
    return p != nullptr && p->page == page;
  });
  if (shell.page == page) shell.page = ShellPage::Tables;
}

void cycle_table_tab(Shell& shell, int step) {
  if (!shell.workspace.is_open() || shell.active_table_entry() == nullptr) return;
  std::vector<std::string> candidates;
  for (const auto& tab : displayed_tabs(shell)) {
    const auto* t = std::get_if<TableTab>(&tab);
    if (t == nullptr) continue;
    if (std::find(shell.recent_tables.begin(), shell.recent_tables.end(), t->table_id) != shell.recent_tables.end()) {
      candidates.push_back(t->table_id);
    }
  }
  if (candidates.empty()) return;
  const std::string& current_id = shell.active_table_entry()->id;
  std::size_t at = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i] == current_id) at = i;
  }
  const auto n = static_cast<long long>(candidates.size());
  const auto target = static_cast<std::size_t>((((static_cast<long long>(at) + step) % n) + n) % n);
  const std::string& target_id = candidates[target];
  if (target_id == current_id && shell.table_tab_selected) return;
  const auto& tables = shell.workspace.tables;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (tables[i].id == target_id) {
      shell.page = ShellPage::Tables;
      return switch_to_table_tab(shell, i);
    }
  }
}

bool reorder_drag_hover(Shell& shell, ReorderDrag& drag, const std::string& row_list, const std::string& row_value,
                        const ReorderHoverFn& hover) {
  if (drag.list_key != row_list || drag.current == row_value) return false;
  if (!hover(shell, drag.current, row_value)) return false;
  shell.reorder_hover = ReorderHover{row_list, row_value};
  drag.current = row_value;
  return true;
}

}  // namespace korvell::gpui
