// Putting an opened workspace into the window: the tab strip comes back from
// the workspace's saved tab order, the saved active table (or the first) is
// selected and its load starts; or the failure to open becomes the
// sidebar's error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

void install_open_workspace(Shell& shell, std::shared_ptr<WorkspaceSession> session, std::vector<TableEntry> tables);
void report_workspace_open_failure(Shell& shell, const std::string& message);

}  // namespace korvell::gpui
