#include "gpui/core/commands/menu_bar.hpp"

#include "gpui/core/commands/command.hpp"

namespace korvell::gpui {

const std::vector<Menu>& menu_bar() {
  static const std::vector<Menu> menus{
      {"Korvell", {{"About Korvell", "korvell::About"}, {}, {"Quit Korvell", "korvell::Quit"}}},
      {"Edit",
       {{"Undo", input_action::kUndo, EditRole::Undo},
        {"Redo", input_action::kRedo, EditRole::Redo},
        {},
        {"Cut", input_action::kCut, EditRole::Cut},
        {"Copy", input_action::kCopy, EditRole::Copy},
        {"Paste", input_action::kPaste, EditRole::Paste},
        {"Select All", input_action::kSelectAll, EditRole::SelectAll}}},
      {"Window", {{"Minimize", "korvell::MinimizeWindow"}, {"Zoom", "korvell::ZoomWindow"}}},
      {"Help",
       {{"Contact Support", "korvell::ContactSupport"},
        {"Report a Security Issue", "korvell::ReportSecurityIssue"},
        {"What's New", "korvell::WhatsNew"},
        {"Star Korvell on GitHub", "korvell::StarOnGitHub"},
        {"Check for Updates\u2026", "korvell::CheckForUpdates"},
        {"Third-Party Notices", "korvell::ThirdPartyNotices"},
        {},
        {"Create Diagnostic Bundle\u2026", "korvell::CreateDiagnosticBundle"}}},
  };
  return menus;
}

}  // namespace korvell::gpui
