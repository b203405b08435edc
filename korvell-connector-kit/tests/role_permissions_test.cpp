#include <gtest/gtest.h>

#include "connector_kit/agents/role_permissions.hpp"
#include "platform/json/read.hpp"

namespace korvell::connector_kit {
namespace {

using C = AgentToolClass;
using D = PermissionDecision;
using model::WorkspaceRole;

RolePermissionBundle bundle_with(std::map<AgentToolClass, ToolClassMode> classes) {
  RolePermissionBundle bundle;
  bundle.allowed_session_modes = {AgentApprovalMode::Ask};
  bundle.tool_classes = std::move(classes);
  return bundle;
}

TEST(RolePermissions, FixedRoleTable) {
  EXPECT_FALSE(builtin_role_allows(WorkspaceRole::Admin, 3));
  EXPECT_TRUE(builtin_role_allows(WorkspaceRole::Admin, 9));
  EXPECT_FALSE(builtin_role_allows(WorkspaceRole::Agent, 0));
  EXPECT_TRUE(builtin_role_allows(WorkspaceRole::Owner, 3));
  EXPECT_TRUE(builtin_role_allows(WorkspaceRole::Editor, 1));
  EXPECT_FALSE(builtin_role_allows(WorkspaceRole::Editor, 2));
  EXPECT_TRUE(builtin_role_allows(WorkspaceRole::Analyst, 0));
  EXPECT_FALSE(builtin_role_allows(WorkspaceRole::Viewer, 1));
  EXPECT_FALSE(builtin_role_allows(WorkspaceRole::Owner, 10));
}

TEST(RolePermissions, MemberDecisions) {
  const MemberContext bare{WorkspaceRole::Editor, std::nullopt};
  EXPECT_EQ(role_permission_decision(bare, C::ReadTable), D::Deny);
  EXPECT_EQ(role_permission_decision(bare, WorkspaceCapability{0}), D::Allow);
  EXPECT_EQ(role_permission_decision(bare, WorkspaceCapability{1}), D::Deny);
  EXPECT_EQ(role_permission_decision(bare, BundleRight::Export), D::Deny);

  const auto plain = bundle_with({{C::MutateRows, ToolClassMode::AllowWithSession}});
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Viewer, plain}, C::Web), D::Deny);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Analyst, plain}, C::ProviderWrite), D::Deny);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Editor, plain}, C::Web), D::Ask);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Editor, plain}, C::MutateRows), D::Allow);
  const auto web = bundle_with({{C::Web, ToolClassMode::Allow}, {C::Unclassified, ToolClassMode::Allow}});
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Viewer, web}, C::Web), D::Allow);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Editor, web}, C::Unclassified), D::Deny);

  // Flags grant bundle capabilities to members; the owner always holds them.
  auto team = plain;
  team.can_manage_team = true;
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Editor, team}, WorkspaceCapability{2}), D::Allow);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Editor, plain}, WorkspaceCapability{2}), D::Deny);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Owner, plain}, WorkspaceCapability{9}), D::Allow);
  // Capabilities without a flag follow the fixed table, bundle or not.
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Admin, team}, WorkspaceCapability{3}), D::Deny);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Owner, plain}, BundleRight::DeleteWorkspace),
            D::Allow);
  EXPECT_EQ(role_permission_decision(MemberContext{WorkspaceRole::Admin, plain}, BundleRight::DeleteWorkspace),
            D::Deny);
}

TEST(RolePermissions, LocalOwnerDecisions) {
  const LocalOwnerContext owner{bundle_with({{C::Unclassified, ToolClassMode::Allow}, {C::Fs, ToolClassMode::Deny}})};
  EXPECT_EQ(role_permission_decision(owner, C::Web), D::Ask);
  EXPECT_EQ(role_permission_decision(owner, C::Unclassified), D::Deny);
  EXPECT_EQ(role_permission_decision(owner, C::Fs), D::Deny);
  EXPECT_EQ(role_permission_decision(owner, WorkspaceCapability{3}), D::Allow);
  EXPECT_EQ(role_permission_decision(owner, BundleRight::Export), D::Allow);
}

TEST(RolePermissions, RoleNamesPickTheirBundle) {
  RoleBundles bundles = {{"editor", bundle_with({{C::Schema, ToolClassMode::Allow}})},
                         {"weird", bundle_with({{C::Schema, ToolClassMode::Allow}, {C::Web, ToolClassMode::Allow}})}};
  EXPECT_EQ(role_class_decision(bundles, "editor", C::Schema), D::Allow);
  EXPECT_EQ(role_class_decision(bundles, "Editor", C::Schema), D::Deny);  // no bundle under that name
  // An unknown name reads as a viewer, with its own bundle.
  const auto weird = std::get<MemberContext>(role_bundle_for_name(bundles, "weird"));
  EXPECT_EQ(weird.role, WorkspaceRole::Viewer);
  EXPECT_EQ(role_class_decision(bundles, "weird", C::Web), D::Allow);
  EXPECT_EQ(role_class_decision(bundles, "weird", C::ProviderWrite), D::Deny);
}

TEST(RolePermissions, BundleValidation) {
  struct Case {
    std::map<AgentToolClass, ToolClassMode> classes;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {{{C::ReadTable, ToolClassMode::Ask}, {C::MutateRows, ToolClassMode::AllowWithSession}}, std::nullopt},
      {{{C::ReadTable, ToolClassMode::Ask}, {C::MutateRows, ToolClassMode::Allow}},
       "tables write cannot outrank tables read"},
      {{{C::ReadTable, ToolClassMode::Deny}}, "tables write cannot outrank tables read"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = validate_role_bundle(bundle_with(c.classes));
    if (c.error) {
      EXPECT_EQ(result.error(), model::ModelError::invalid_value(*c.error));
    } else {
      EXPECT_TRUE(result);
    }
  }
  auto bundle = bundle_with({});
  for (std::uint32_t rows : {10000u, kUnlimitedRows}) {
    bundle.max_rows_without_approval = rows;
    EXPECT_TRUE(validate_role_bundle(bundle)) << rows;
  }
  bundle.max_rows_without_approval = 10001;
  EXPECT_EQ(validate_role_bundle(bundle).error(),
            model::ModelError::invalid_value("role bundle max_rows_without_approval exceeds 10000"));
  bundle.max_rows_without_approval = 0;
  for (const std::string key : {"a.b", "a-b", ""}) {
    auto caps = bundle;
    caps.provider_row_caps[key] = 1;
    EXPECT_EQ(validate_role_bundle(caps).error(), model::ModelError::invalid_value("provider")) << key;
    auto allowed = bundle;
    allowed.providers_allowed[key] = true;
    EXPECT_EQ(validate_role_bundle(allowed).error(), model::ModelError::invalid_value("provider")) << key;
  }
  bundle.provider_row_caps[std::string(128, 'a')] = 1;
  EXPECT_TRUE(validate_role_bundle(bundle));
  bundle.allowed_session_modes.clear();
  EXPECT_EQ(validate_role_bundle(bundle).error(),
            model::ModelError::invalid_value("role bundle allowed_session_modes empty"));
  EXPECT_TRUE(validate_role_bundle(default_agent_workspace_policy()));
}

TEST(RolePermissions, DefaultOwnerPolicy) {
  const auto policy = default_agent_workspace_policy();
  const LocalOwnerContext owner{policy};
  EXPECT_EQ(role_permission_decision(owner, C::Schema), D::Allow);
  EXPECT_EQ(role_permission_decision(owner, C::EnrichmentPaid), D::Ask);
  EXPECT_EQ(role_permission_decision(owner, C::Terminal), D::Deny);
  EXPECT_EQ(policy.allowed_session_modes.size(), 4u);
  EXPECT_EQ(policy.max_rows_without_approval, 100u);
  EXPECT_TRUE(policy.can_grant_approvals);
  EXPECT_FALSE(policy.can_export);
  EXPECT_FALSE(policy.tool_classes.contains(C::Unclassified));
}

TEST(RolePermissions, BotModesAnswerPerClass) {
  struct Case {
    BotMode mode;
    std::string_view name;
    PermissionDecision expected;
  };
  const Case cases[] = {
      {BotMode::Research, "read_table", D::Allow},
      {BotMode::Research, "fs", D::Deny},
      {BotMode::Draft, "fs", D::Ask},
      {BotMode::Draft, "schema", D::Deny},
      {BotMode::Draft, "web", D::Allow},
      {BotMode::Operator, "unclassified", D::Deny},
      {BotMode::Operator, "schema", D::Allow},
      {BotMode::Operator, "enrichment_paid", D::Ask},
      {BotMode::Custom, "read_table", D::Deny},
      {BotMode::Custom, "web", D::Allow},
      {BotMode::Custom, "nonsense", D::Deny},
  };
  for (const auto& c : cases) {
    AgentBotPolicy policy{c.mode, {{"web", D::Allow}}, false};
    EXPECT_EQ(approval_for_tool_class(policy, c.name), c.expected) << bot_mode_name(c.mode) << " " << c.name;
  }
}

TEST(RolePermissions, BotPolicyNarrowsTheRole) {
  const AgentBotPolicy research{BotMode::Research, {}, false};
  const AgentBotPolicy research_browser{BotMode::Research, {}, true};
  const std::string navigate = "mcp.browser.browser_navigate";
  const std::string click = "mcp.browser.browser_click";
  EXPECT_EQ(apply_bot_policy(D::Allow, std::nullopt, "x", C::Schema), D::Allow);
  EXPECT_EQ(apply_bot_policy(D::Allow, research, navigate, C::Web), D::Deny);  // browser off
  EXPECT_EQ(apply_bot_policy(D::Ask, research_browser, click, C::ExternalMcpWrite), D::Ask);
  EXPECT_EQ(apply_bot_policy(D::Allow, research_browser, "mcp.srv.x", C::ExternalMcpWrite), D::Deny);
  EXPECT_EQ(apply_bot_policy(D::Ask, research, "korvell.get_rows", C::ReadTable), D::Ask);
  const AgentBotPolicy draft{BotMode::Draft, {}, false};
  EXPECT_EQ(apply_bot_policy(D::Allow, draft, "korvell.update_cells", C::MutateRows), D::Ask);
  EXPECT_EQ(apply_bot_policy(D::Deny, draft, "korvell.update_cells", C::MutateRows), D::Deny);

  RoleBundles bundles = {
      {"editor", bundle_with({{C::MutateRows, ToolClassMode::Allow}, {C::ReadTable, ToolClassMode::Allow}})}};
  EXPECT_EQ(bot_role_class_decision(bundles, "editor", draft, "korvell.update_cells", C::MutateRows), D::Ask);
  EXPECT_EQ(bot_role_class_decision(bundles, "editor", std::nullopt, "korvell.update_cells", C::MutateRows), D::Allow);
}

TEST(RolePermissions, DecisionsCombineToTheStrictest) {
  D combined = D::Allow;
  for (D d : {D::Allow, D::Ask, D::Allow}) combined = strictest(combined, d);
  EXPECT_EQ(combined, D::Ask);
  EXPECT_EQ(strictest(combined, D::Deny), D::Deny);
  EXPECT_EQ(strictest(D::Deny, D::Allow), D::Deny);
}

TEST(RolePermissions, RunDecisions) {
  auto bundle = bundle_with({{C::EnrichmentPaid, ToolClassMode::Allow}, {C::ProviderWrite, ToolClassMode::Deny}});
  bundle.max_rows_without_approval = 50;
  const MemberContext editor{WorkspaceRole::Editor, bundle};
  EXPECT_EQ(enrichment_run_decision(editor, 50, false), D::Allow);
  EXPECT_EQ(enrichment_run_decision(editor, 51, false), D::Ask);
  EXPECT_EQ(enrichment_run_decision(editor, 1, true), D::Deny);
  EXPECT_EQ(enrichment_run_decision(MemberContext{WorkspaceRole::Editor, std::nullopt}, 0, false), D::Deny);
  const LocalOwnerContext owner{default_agent_workspace_policy()};
  EXPECT_EQ(enrichment_run_decision(owner, 1, false), D::Ask);  // "ask" for enrichment_paid

  EXPECT_EQ(owner_run_decision(std::nullopt, 1'000'000, MethodKind::RowEnrich), D::Allow);
  auto owner_bundle = default_agent_workspace_policy();
  EXPECT_EQ(owner_run_decision(owner_bundle, 100, MethodKind::ListImport), D::Allow);  // "ask" does not ask here
  EXPECT_EQ(owner_run_decision(owner_bundle, 101, MethodKind::RowEnrich), D::Ask);
  owner_bundle.tool_classes[C::ListImport] = ToolClassMode::Deny;
  EXPECT_EQ(owner_run_decision(owner_bundle, 1, MethodKind::ListImport), D::Deny);
  EXPECT_EQ(owner_run_decision(owner_bundle, 1, MethodKind::RowEnrich), D::Allow);
}

TEST(RolePermissions, ToolArgumentKeysIgnoreMemberOrder) {
  const auto a = platform::json::parse(R"({"b":1,"a":{"y":2,"x":[1,2]}})");
  const auto b = platform::json::parse(R"({"a":{"x":[1,2],"y":2},"b":1})");
  ASSERT_TRUE(a && b);
  const std::string key = tool_args_key("korvell.update_cells", *a);
  EXPECT_EQ(key, tool_args_key("korvell.update_cells", *b));
  EXPECT_EQ(key.size(), 5u + 64u);
  EXPECT_TRUE(key.starts_with("args_"));
  EXPECT_EQ(key.substr(5), tool_args_digest("korvell.update_cells", *a));
  EXPECT_NE(key, tool_args_key("korvell.update_cell", *a));
  // SHA-256 over the name, a zero byte and the canonical text.
  const auto c = platform::json::parse(R"({"b":2,"a":1})");
  ASSERT_TRUE(c);
  EXPECT_EQ(tool_args_digest("x", *c), "43614d85856da3599330c6b882d0460c5deee9dd4c316c7f9c1000ce7e18b834");
}

}  // namespace
}  // namespace korvell::connector_kit
