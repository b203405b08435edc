// What a workspace member, and an agent acting for one, may do: the fixed
// table of the built-in roles, the permission bundle a workspace may define
// per role, bot policies that narrow a decision, run approvals and the key of
// one exact tool call. Decisions never fail: unknown role names read as
// viewer, missing entries fall back as documented. Several decisions combine
// to the strictest (Allow < Ask < Deny).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "connector_kit/agents/tool_classes.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "model/model_error.hpp"
#include "model/workspace_role.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

// 0 read the workspace, 1 edit it, 2 manage team membership, 4 create API
// keys, 5 manage integrations, 6 manage agent access, 9 grant approvals;
// 3, 7 and 8 belong to their callers.
using WorkspaceCapability = std::uint8_t;
inline constexpr WorkspaceCapability kMaxWorkspaceCapability = 9;

enum class BundleRight : std::uint8_t {
  InviteMembers,       // canInviteMembers
  ManageTeam,          // canManageTeam
  CreateApiKeys,       // canCreateApiKeys
  ManageAgentAccess,   // canManageAgentAccess
  GrantApprovals,      // canGrantApprovals
  ManageIntegrations,  // canManageIntegrations
  Export,              // canExport
  DeleteWorkspace,     // canDeleteWorkspace
};

enum class ToolClassMode : std::uint8_t { Deny, Ask, AllowWithSession, Allow };
enum class AgentApprovalMode : std::uint8_t { ReadOnly, Ask, AllowSession, FullAccess };
enum class PermissionDecision : std::uint8_t { Allow, Ask, Deny };

// "deny", "ask", "allow_with_session", "allow"; "read_only" ... "full_access".
std::string_view tool_class_mode_name(ToolClassMode mode);
std::optional<ToolClassMode> parse_tool_class_mode(std::string_view text);
std::string_view approval_mode_name(AgentApprovalMode mode);
std::optional<AgentApprovalMode> parse_approval_mode(std::string_view text);

// The stricter of two decisions.
PermissionDecision strictest(PermissionDecision a, PermissionDecision b);

// The bundle a workspace defines for a role. JSON members in this order:
// allowedSessionModes, toolClasses, maxRowsWithoutApproval, providerRowCaps,
// providersAllowed, then the rights canInviteMembers ... canDeleteWorkspace,
// canCreatePersonalAccessTokens.
struct RolePermissionBundle {
  std::vector<AgentApprovalMode> allowed_session_modes;
  std::map<AgentToolClass, ToolClassMode> tool_classes;  // a class without an entry counts as "ask"
  std::uint32_t max_rows_without_approval = 0;           // 4294967295: no row count exceeds it
  std::map<std::string, std::uint32_t> provider_row_caps;
  std::map<std::string, bool> providers_allowed;
  bool can_invite_members = false;
  bool can_manage_team = false;
  bool can_create_api_keys = false;
  bool can_manage_agent_access = false;
  bool can_grant_approvals = false;
  bool can_manage_integrations = false;
  bool can_export = false;
  bool can_delete_workspace = false;
  bool can_create_personal_access_tokens = false;
  bool operator==(const RolePermissionBundle&) const = default;
};

inline constexpr std::uint32_t kUnlimitedRows = 4294967295u;
inline constexpr std::uint32_t kMaxRowsWithoutApprovalLimit = 10000;

// The owner of a workspace kept on this device.
struct LocalOwnerContext {
  RolePermissionBundle bundle;
};
struct MemberContext {
  model::WorkspaceRole role = model::WorkspaceRole::Viewer;
  std::optional<RolePermissionBundle> bundle;
};
using RolePermissionContext = std::variant<LocalOwnerContext, MemberContext>;

using PermissionRequest = std::variant<WorkspaceCapability, BundleRight, AgentToolClass>;

enum class BotMode : std::uint8_t { Research, Draft, Operator, Custom };
std::string_view bot_mode_name(BotMode mode);
std::optional<BotMode> parse_bot_mode(std::string_view text);

// A bot's own tool policy, as decisions read it.
struct AgentBotPolicy {
  BotMode mode = BotMode::Research;
  std::map<std::string, PermissionDecision> tools;  // tool class name -> decision (custom mode)
  bool browser = false;
  bool operator==(const AgentBotPolicy&) const = default;
};

using RoleBundles = std::map<std::string, RolePermissionBundle>;

bool builtin_role_allows(model::WorkspaceRole role, WorkspaceCapability capability);
PermissionDecision role_permission_decision(const RolePermissionContext& context, const PermissionRequest& request);
// Always a member: the parsed role (viewer when the name does not parse) with
// the bundle stored under exactly that name.
RolePermissionContext role_bundle_for_name(const RoleBundles& bundles, std::string_view role_name);
PermissionDecision role_class_decision(const RoleBundles& bundles, std::string_view role_name, AgentToolClass cls);

// InvalidValue with the label of the first failing check.
model::ModelResult<void> validate_role_bundle(const RolePermissionBundle& bundle);
RolePermissionBundle default_agent_workspace_policy();

PermissionDecision approval_for_tool_class(const AgentBotPolicy& policy, std::string_view class_name);
PermissionDecision apply_bot_policy(PermissionDecision decision, const std::optional<AgentBotPolicy>& policy,
                                    std::string_view tool_name, AgentToolClass cls);
PermissionDecision bot_role_class_decision(const RoleBundles& bundles, std::string_view role_name,
                                           const std::optional<AgentBotPolicy>& policy, std::string_view tool_name,
                                           AgentToolClass cls);

PermissionDecision enrichment_run_decision(const RolePermissionContext& context, std::uint32_t rows,
                                           bool writes_to_provider);
PermissionDecision owner_run_decision(const std::optional<RolePermissionBundle>& owner_bundle, std::uint32_t rows,
                                      MethodKind method_kind);

// SHA-256 of the tool name, a zero byte and the canonical JSON of the
// arguments, as 64 lower-case hex digits; the key is "args_" + digest. It
// names one exact call in approvals and durable grants.
std::string tool_args_digest(std::string_view tool_name, const platform::json::Value& arguments);
std::string tool_args_key(std::string_view tool_name, const platform::json::Value& arguments);

}  // namespace korvell::connector_kit
