// The window's 85 key bindings, in the order they are added to the keymap.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpui/core/commands/key_context.hpp"
#include "gpui/core/commands/keystroke.hpp"

namespace korvell::gpui {

struct BindingText {
  std::string_view keystroke;
  std::string_view context;  // empty: the whole window
  std::string_view action;   // registered action name
};

struct KeyBinding {
  Keystroke keystroke;
  std::optional<ContextPredicate> context;
  std::string action;
};

const std::vector<BindingText>& binding_table();

// Every row parsed; a row that does not parse is a defect of the table and
// stops the start (the caller treats nullopt as fatal).
std::optional<std::vector<KeyBinding>> build_bindings(const std::vector<BindingText>& rows);

// The key cap of the first binding of the action that applies in the whole
// window ("Ctrl+Q"), for menu entries; empty when there is none.
std::string menu_key_cap(const std::vector<KeyBinding>& bindings, std::string_view action);

}  // namespace korvell::gpui
