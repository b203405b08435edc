#include "model/workspace_role.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

TEST(WorkspaceRole, ParsesExactNamesOnly) {
  for (auto role : {WorkspaceRole::Owner, WorkspaceRole::Admin, WorkspaceRole::Editor, WorkspaceRole::Viewer,
                    WorkspaceRole::Analyst, WorkspaceRole::Agent, WorkspaceRole::Client}) {
    EXPECT_EQ(parse_workspace_role(workspace_role_name(role)), role);
  }
  EXPECT_EQ(static_cast<int>(*parse_workspace_role("client")), 6);
  for (std::string_view text : {"Editor", " editor", "editor ", "", "member", "guest"}) {
    EXPECT_EQ(parse_workspace_role(text), std::unexpected(ModelError::invalid_value("workspace role"))) << text;
  }
}

}  // namespace
}  // namespace korvell::model
