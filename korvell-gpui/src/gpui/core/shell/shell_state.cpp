#include "gpui/core/shell/shell_state.hpp"

#include <algorithm>
#include <cmath>

#include "storage/database/files/secure_wipe.hpp"

namespace korvell::gpui {

std::shared_ptr<WorkspaceSession> OpenWorkspace::session() const {
  return std::visit(
      [](const auto& k) -> std::shared_ptr<WorkspaceSession> {
        if constexpr (std::is_same_v<std::decay_t<decltype(k)>, NoWorkspace>) {
          return nullptr;
        } else {
          return k.session;
        }
      },
      kind);
}

bool run_phase_active(std::uint8_t phase) { return phase <= 2 || phase == 7 || phase == 8; }

const TableEntry* Shell::active_table_entry() const {
  if (!workspace.is_open() || active_table >= workspace.tables.size()) return nullptr;
  return &workspace.tables[active_table];
}

Shell make_shell(const WindowPrefs& prefs) {
  Shell shell;
  shell.appearance = prefs.appearance;
  shell.ui_zoom = prefs.ui_zoom;
  shell.link_color = prefs.link_color;
  shell.skip_escalation_confirm = prefs.skip_escalation_confirm;
  shell.full_name = prefs.full_name;
  shell.time_zone = prefs.time_zone;
  shell.table_freeze = prefs.table_freeze;
  shell.workspace_prefs = prefs.workspaces;
  shell.agent_panel_width = prefs.agent_panel_width ? std::clamp(std::round(*prefs.agent_panel_width),
                                                                 kAgentPanelMinWidth, kAgentPanelMaxWidth)
                                                    : kAgentPanelDefaultWidth;
  // The snapshot is the file's record, before the width is clamped, so the
  // first refresh saves only when the window's values differ from the file.
  shell.saved_prefs = prefs;
  return shell;
}

void replace_pending_invite_code(Shell& shell, std::optional<std::string> code) {
  if (shell.pending_invite_code) storage::secure_wipe(*shell.pending_invite_code);
  shell.pending_invite_code = std::move(code);
}

}  // namespace korvell::gpui
