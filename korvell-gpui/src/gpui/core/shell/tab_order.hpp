// The tab strip's tabs and their arrangement, closing a tab, cycling the
// table tabs, and the hover of a dragged row over its list. One tab state
// serves them all: `Shell::tabs` (what is open), `Shell::page_tabs` (the
// pages that have a tab) and `Shell::tab_order` (the saved arrangement,
// which keeps a closed tab's place until it opens again).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

// The tables of the open workspace in workspace order; empty without one.
std::vector<std::string> workspace_table_ids(const Shell& shell);
// The tabs the strip shows, in display order.
std::vector<ShellTab> displayed_tabs(const Shell& shell, const std::vector<std::string>& table_ids);
std::vector<ShellTab> displayed_tabs(const Shell& shell);
// A drag of displayed tab `from` to index `to`; false when nothing changed.
bool move_tab(Shell& shell, std::size_t from, std::size_t to);

// Closes a table tab; when it was the table on screen, the most recently
// opened remaining table comes up, or no table.
void close_table_tab(Shell& shell, const std::string& table_id);
// Closes a page tab; the tables page comes up when it was on screen.
void close_page_tab(Shell& shell, ShellPage page);
// Makes the table at `position` of the workspace's tables current.
void switch_to_table_tab(Shell& shell, std::size_t position);
// The next (+1) or previous (-1) table among the open tabs that were opened,
// wrapping around.
void cycle_table_tab(Shell& shell, int step);

// A dragged row of a list: the list's key and the drag's current value.
struct ReorderDrag {
  std::string list_key;
  std::string current;
};
using ReorderHoverFn = std::function<bool(Shell&, const std::string& current, const std::string& hovered)>;
// A pointer move over a row of `row_list`, inside its bounds; true when the
// list took the row (the hover is recorded and the drag moves on to it).
bool reorder_drag_hover(Shell& shell, ReorderDrag& drag, const std::string& row_list, const std::string& row_value,
                        const ReorderHoverFn& hover);

}  // namespace korvell::gpui
