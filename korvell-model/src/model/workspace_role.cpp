#include "model/workspace_role.hpp"

#include <array>

#include "model/enum_names.hpp"

namespace korvell::model {

namespace {
constexpr std::array<std::string_view, 7> kRoleNames = {"owner",   "admin", "editor", "viewer",
                                                        "analyst", "agent", "client"};
}  // namespace

std::string_view workspace_role_name(WorkspaceRole role) { return enum_name(kRoleNames, role); }

ModelResult<WorkspaceRole> parse_workspace_role(std::string_view text) {
  if (auto role = enum_from_name<WorkspaceRole>(kRoleNames, text)) return *role;
  return std::unexpected(ModelError::invalid_value("workspace role"));
}

}  // namespace korvell::model
