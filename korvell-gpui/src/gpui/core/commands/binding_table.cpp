#include "gpui/core/commands/binding_table.hpp"

namespace korvell::gpui {

const std::vector<BindingText>& binding_table() {
  static const std::vector<BindingText> rows{
      {"secondary-q", "", "korvell::Quit"},
      {"secondary-e", "", "korvell::ToggleEnrichments"},
      {"secondary-i", "", "korvell::ToggleIntegrations"},
      {"secondary-d", "", "korvell::ToggleInterfaces"},
      {"secondary-g", "", "korvell::ToggleVersionControl"},
      {"secondary-j", "", "korvell::ToggleAgent"},
      {"secondary-,", "", "korvell::ToggleSettings"},
      {"secondary-b", "", "korvell::ToggleSidebar"},
      {"secondary-k", "", "korvell::ToggleCommandPalette"},
      {"secondary-=", "", "korvell::ZoomIn"},
      {"secondary-+", "", "korvell::ZoomIn"},
      {"secondary--", "", "korvell::ZoomOut"},
      {"secondary-0", "", "korvell::ResetZoom"},
      {"secondary-f", "", "korvell::FocusSearch"},
      {"secondary-shift-f", "", "korvell::OpenFilter"},
      {"secondary-shift-s", "", "korvell::OpenSort"},
      {"secondary-shift-l", "", "korvell::OpenFields"},
      {"secondary-w", "", "korvell::CloseTab"},
      {"secondary-shift-]", "", "korvell::NextTableTab"},
      {"secondary-}", "", "korvell::NextTableTab"},
      {"secondary-shift-[", "", "korvell::PrevTableTab"},
      {"secondary-{", "", "korvell::PrevTableTab"},
      {"secondary-alt-shift-left", "", "korvell::MoveAgentTabLeft"},
      {"secondary-alt-shift-right", "", "korvell::MoveAgentTabRight"},
      {"up", "DataTable", "korvell::CellUp"},
      {"down", "DataTable", "korvell::CellDown"},
      {"left", "DataTable", "korvell::CellLeft"},
      {"right", "DataTable", "korvell::CellRight"},
      {"tab", "DataTable", "korvell::CellNext"},
      {"shift-tab", "DataTable", "korvell::CellPrev"},
      {"enter", "DataTable", "korvell::EditCell"},
      {"secondary-shift-enter", "DataTable", "korvell::RunCell"},
      {"delete", "DataTable", "korvell::ClearCell"},
      {"backspace", "DataTable", "korvell::ClearCell"},
      {"escape", "DataTable", "korvell::CellEscape"},
      {"secondary-v", "DataTable", "input::Paste"},
      {"secondary-enter", "ExpandedEditor > Input", "korvell::SaveExpandedCell"},
      {"escape", "ExpandedEditor > Input", "korvell::CancelExpandedCell"},
      {"enter", "FilterForm", "korvell::FormEnter"},
      {"enter", "FilterForm > Input", "korvell::FormEnter"},
      {"enter", "FilterForm > Popover", "korvell::FormEnter"},
      {"tab", "FilterForm", "korvell::FormNext"},
      {"tab", "FilterForm > Input", "korvell::FormNext"},
      {"shift-tab", "FilterForm", "korvell::FormPrev"},
      {"shift-tab", "FilterForm > Input", "korvell::FormPrev"},
      {"secondary-up", "FilterForm", "korvell::FormRowUp"},
      {"secondary-up", "FilterForm > Input", "korvell::FormRowUp"},
      {"secondary-down", "FilterForm", "korvell::FormRowDown"},
      {"secondary-down", "FilterForm > Input", "korvell::FormRowDown"},
      {"secondary-enter", "FilterForm", "korvell::FormAddRow"},
      {"secondary-enter", "FilterForm > Input", "korvell::FormAddRow"},
      {"secondary-enter", "FilterForm > List", "korvell::FormAddRow"},
      {"secondary-enter", "FilterForm > Popover", "korvell::FormAddRow"},
      {"+", "FilterForm && !Input", "korvell::FormAddRow"},
      {"shift-=", "FilterForm && !Input", "korvell::FormAddRow"},
      {"secondary-backspace", "FilterForm", "korvell::FormDeleteRow"},
      {"secondary-backspace", "FilterForm > Input", "korvell::FormDeleteRow"},
      {"secondary-backspace", "FilterForm > List", "korvell::FormDeleteRow"},
      {"backspace", "FilterForm > Input", "korvell::FormBackspace"},
      {"backspace", "FilterForm > Popover", "korvell::FormBackspace"},
      {"up", "FilterForm", "korvell::FormUp"},
      {"up", "FilterForm > Input", "korvell::FormUp"},
      {"up", "FilterForm > Popover", "korvell::FormUp"},
      {"down", "FilterForm", "korvell::FormDown"},
      {"down", "FilterForm > Input", "korvell::FormDown"},
      {"down", "FilterForm > Popover", "korvell::FormDown"},
      {"space", "FilterForm > Input", "korvell::FormSpace"},
      {"space", "FilterForm > Popover", "korvell::FormSpace"},
      {"escape", "FilterForm", "korvell::FormEscape"},
      {"escape", "FilterForm > List", "korvell::FormEscape"},
      {"space", "DataTable && !Input", "korvell::ToggleRow"},
      {"shift-space", "DataTable && !Input", "korvell::ExpandRow"},
      {"secondary-enter", "DataTable && !Input", "korvell::ExpandRow"},
      {"secondary-shift-a", "!Input", "korvell::SelectAllRows"},
      {"secondary-z", "!Input", "korvell::UndoTableChange"},
      {"secondary-shift-z", "!Input", "korvell::RedoTableChange"},
      {"escape", "!Input", "korvell::ClosePanel"},
      {"up", "AgentSlash > Input", "korvell::SlashUp"},
      {"down", "AgentSlash > Input", "korvell::SlashDown"},
      {"tab", "AgentSlash > Input", "korvell::SlashPick"},
      {"escape", "AgentSlash > Input", "korvell::SlashClose"},
      {"secondary-shift-e", "InterfaceDashboard", "korvell::EditInterface"},
      {"secondary-s", "InterfaceDashboard", "korvell::SaveInterface"},
      {"secondary-r", "InterfaceDashboard", "korvell::RefreshInterface"},
      {"escape", "InterfaceDashboard && !Input", "korvell::CancelInterfaceEdit"},
  };
  return rows;
}

std::optional<std::vector<KeyBinding>> build_bindings(const std::vector<BindingText>& rows) {
  std::vector<KeyBinding> bindings;
  bindings.reserve(rows.size());
  for (const auto& row : rows) {
    auto keystroke = parse_keystroke(row.keystroke);
    if (!keystroke) return std::nullopt;
    KeyBinding binding{*keystroke, std::nullopt, std::string(row.action)};
    if (!row.context.empty()) {
      binding.context = parse_context_predicate(row.context);
      if (!binding.context) return std::nullopt;
    }
    bindings.push_back(std::move(binding));
  }
  return bindings;
}

std::string menu_key_cap(const std::vector<KeyBinding>& bindings, std::string_view action) {
  for (const auto& b : bindings) {
    if (!b.context && b.action == action) return key_cap(b.keystroke);
  }
  return {};
}

}  // namespace korvell::gpui
