// A member's role in a workspace. The order is the role's number (0-6), by
// which other layers index their role tables; the text is how roles are
// stored and exchanged with the cloud.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/model_error.hpp"

namespace korvell::model {

enum class WorkspaceRole : std::uint8_t { Owner, Admin, Editor, Viewer, Analyst, Agent, Client };

// "owner", "admin", "editor", "viewer", "analyst", "agent", "client".
std::string_view workspace_role_name(WorkspaceRole role);

// Exact, whole-text match (no trimming, case matters); otherwise
// InvalidValue("workspace role").
ModelResult<WorkspaceRole> parse_workspace_role(std::string_view text);

}  // namespace korvell::model
