// The menu bar: menus of entries in order, each entry dispatching a
// registered action by name through the command router.
#pragma once

#include <string_view>
#include <vector>

namespace korvell::gpui {

enum class EditRole { None, Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuEntry {
  std::string_view title;  // empty: a separator
  std::string_view action;
  EditRole edit_role = EditRole::None;
  bool is_separator() const { return title.empty(); }
};

struct Menu {
  std::string_view title;
  std::vector<MenuEntry> entries;
};

const std::vector<Menu>& menu_bar();

}  // namespace korvell::gpui
