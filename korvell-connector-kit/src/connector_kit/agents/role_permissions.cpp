#include "connector_kit/agents/role_permissions.hpp"

#include <algorithm>
#include <array>

#include "connector_kit/canonical_json.hpp"
#include "model/identifier.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/bytes.hpp"
#include "platform/encoding/hex.hpp"

namespace korvell::connector_kit {

namespace {

using C = AgentToolClass;
using D = PermissionDecision;
using model::WorkspaceRole;

constexpr std::array<std::string_view, 4> kModeNames = {"deny", "ask", "allow_with_session", "allow"};
constexpr std::array<std::string_view, 4> kApprovalModeNames = {"read_only", "ask", "allow_session", "full_access"};
constexpr std::array<std::string_view, 4> kBotModeNames = {"research", "draft", "operator", "custom"};

template <typename E, std::size_t N>
std::optional<E> parse_name(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

D mode_decision(ToolClassMode mode) {
  switch (mode) {
    case ToolClassMode::Deny:
      return D::Deny;
    case ToolClassMode::Ask:
      return D::Ask;
    case ToolClassMode::AllowWithSession:
    case ToolClassMode::Allow:
      return D::Allow;
  }
  return D::Deny;
}

// The decision of a bundle's entry for the class; "ask" without one.
D class_entry_decision(const RolePermissionBundle& bundle, AgentToolClass cls) {
  auto it = bundle.tool_classes.find(cls);
  return it == bundle.tool_classes.end() ? D::Ask : mode_decision(it->second);
}

bool right_flag(const RolePermissionBundle& bundle, BundleRight right) {
  switch (right) {
    case BundleRight::InviteMembers:
      return bundle.can_invite_members;
    case BundleRight::ManageTeam:
      return bundle.can_manage_team;
    case BundleRight::CreateApiKeys:
      return bundle.can_create_api_keys;
    case BundleRight::ManageAgentAccess:
      return bundle.can_manage_agent_access;
    case BundleRight::GrantApprovals:
      return bundle.can_grant_approvals;
    case BundleRight::ManageIntegrations:
      return bundle.can_manage_integrations;
    case BundleRight::Export:
      return bundle.can_export;
    case BundleRight::DeleteWorkspace:
      return bundle.can_delete_workspace;
  }
  return false;
}

// The bundle flag that stands for a capability, where one does.
std::optional<bool> capability_flag(const RolePermissionBundle& bundle, WorkspaceCapability capability) {
  switch (capability) {
    case 2:
      return bundle.can_manage_team;
    case 4:
      return bundle.can_create_api_keys;
    case 5:
      return bundle.can_manage_integrations;
    case 6:
      return bundle.can_manage_agent_access;
    case 9:
      return bundle.can_grant_approvals;
    default:
      return std::nullopt;
  }
}

D allow_if(bool allowed) { return allowed ? D::Allow : D::Deny; }

// Classes that reach outside the workspace: viewers and analysts get them
// only when their bundle names them.
bool is_outward_class(AgentToolClass cls) {
  return cls == C::ProviderWrite || cls == C::ExternalMcpRead || cls == C::ExternalMcpWrite || cls == C::Web;
}

D member_decision(const MemberContext& member, const PermissionRequest& request) {
  const bool owner = member.role == WorkspaceRole::Owner;
  if (!member.bundle) {
    const auto* capability = std::get_if<WorkspaceCapability>(&request);
    return allow_if(capability != nullptr && *capability == 0 && builtin_role_allows(member.role, 0));
  }
  const RolePermissionBundle& bundle = *member.bundle;
  if (const auto* capability = std::get_if<WorkspaceCapability>(&request)) {
    if (auto flag = capability_flag(bundle, *capability)) return allow_if(owner || *flag);
    return allow_if(builtin_role_allows(member.role, *capability));
  }
  if (const auto* right = std::get_if<BundleRight>(&request)) return allow_if(owner || right_flag(bundle, *right));
  const AgentToolClass cls = std::get<AgentToolClass>(request);
  if (cls == C::Unclassified) return D::Deny;
  const bool reader = member.role == WorkspaceRole::Viewer || member.role == WorkspaceRole::Analyst;
  if (reader && is_outward_class(cls) && !bundle.tool_classes.contains(cls)) return D::Deny;
  return class_entry_decision(bundle, cls);
}

// Rank for the read/write ordering check: deny 0, ask and
// allow_with_session 1, allow 2; a missing entry ranks as ask.
int write_rank(const RolePermissionBundle& bundle, AgentToolClass cls) {
  auto it = bundle.tool_classes.find(cls);
  if (it == bundle.tool_classes.end()) return 1;
  switch (it->second) {
    case ToolClassMode::Deny:
      return 0;
    case ToolClassMode::Ask:
    case ToolClassMode::AllowWithSession:
      return 1;
    case ToolClassMode::Allow:
      return 2;
  }
  return 1;
}

bool is_browser_tool(std::string_view tool_name) {
  return tool_name.size() > 11 && tool_name.starts_with("mcp.browser.");
}

const RolePermissionBundle* context_bundle(const RolePermissionContext& context) {
  if (const auto* owner = std::get_if<LocalOwnerContext>(&context)) return &owner->bundle;
  const auto& member = std::get<MemberContext>(context);
  return member.bundle ? &*member.bundle : nullptr;
}

}  // namespace

std::string_view tool_class_mode_name(ToolClassMode mode) { return kModeNames[static_cast<std::size_t>(mode)]; }
std::optional<ToolClassMode> parse_tool_class_mode(std::string_view text) {
  return parse_name<ToolClassMode>(kModeNames, text);
}
std::string_view approval_mode_name(AgentApprovalMode mode) {
  return kApprovalModeNames[static_cast<std::size_t>(mode)];
}
std::optional<AgentApprovalMode> parse_approval_mode(std::string_view text) {
  return parse_name<AgentApprovalMode>(kApprovalModeNames, text);
}
std::string_view bot_mode_name(BotMode mode) { return kBotModeNames[static_cast<std::size_t>(mode)]; }
std::optional<BotMode> parse_bot_mode(std::string_view text) { return parse_name<BotMode>(kBotModeNames, text); }

PermissionDecision strictest(PermissionDecision a, PermissionDecision b) { return std::max(a, b); }

bool builtin_role_allows(WorkspaceRole role, WorkspaceCapability capability) {
  if (capability > kMaxWorkspaceCapability) return false;
  switch (role) {
    case WorkspaceRole::Owner:
      return true;
    case WorkspaceRole::Admin:
      return capability != 3;
    case WorkspaceRole::Editor:
      return capability <= 1;
    case WorkspaceRole::Viewer:
    case WorkspaceRole::Analyst:
      return capability == 0;
    case WorkspaceRole::Agent:
    case WorkspaceRole::Client:
      return false;
  }
  return false;
}

PermissionDecision role_permission_decision(const RolePermissionContext& context, const PermissionRequest& request) {
  if (const auto* owner = std::get_if<LocalOwnerContext>(&context)) {
    const auto* cls = std::get_if<AgentToolClass>(&request);
    if (cls == nullptr) return D::Allow;
    if (*cls == C::Unclassified) return D::Deny;
    return class_entry_decision(owner->bundle, *cls);
  }
  return member_decision(std::get<MemberContext>(context), request);
}

RolePermissionContext role_bundle_for_name(const RoleBundles& bundles, std::string_view role_name) {
  MemberContext member;
  member.role = model::parse_workspace_role(role_name).value_or(WorkspaceRole::Viewer);
  if (auto it = bundles.find(std::string(role_name)); it != bundles.end()) member.bundle = it->second;
  return member;
}

PermissionDecision role_class_decision(const RoleBundles& bundles, std::string_view role_name, AgentToolClass cls) {
  return role_permission_decision(role_bundle_for_name(bundles, role_name), cls);
}

model::ModelResult<void> validate_role_bundle(const RolePermissionBundle& bundle) {
  const auto refuse = [](std::string label) {
    return std::unexpected(model::ModelError::invalid_value(std::move(label)));
  };
  if (bundle.allowed_session_modes.empty()) return refuse("role bundle allowed_session_modes empty");
  if (write_rank(bundle, C::MutateRows) > write_rank(bundle, C::ReadTable)) {
    return refuse("tables write cannot outrank tables read");
  }
  if (bundle.max_rows_without_approval > kMaxRowsWithoutApprovalLimit &&
      bundle.max_rows_without_approval != kUnlimitedRows) {
    return refuse("role bundle max_rows_without_approval exceeds 10000");
  }
  for (const auto& [provider, cap] : bundle.provider_row_caps) {
    if (!model::is_valid_identifier(provider)) return refuse("provider");
  }
  for (const auto& [provider, allowed] : bundle.providers_allowed) {
    if (!model::is_valid_identifier(provider)) return refuse("provider");
  }
  return {};
}

RolePermissionBundle default_agent_workspace_policy() {
  RolePermissionBundle bundle;
  bundle.allowed_session_modes = {AgentApprovalMode::ReadOnly, AgentApprovalMode::Ask, AgentApprovalMode::AllowSession,
                                  AgentApprovalMode::FullAccess};
  for (C cls : {C::ReadTable, C::MutateRows, C::TableAdmin, C::Schema, C::ViewLayout, C::VcMutate, C::Web}) {
    bundle.tool_classes[cls] = ToolClassMode::Allow;
  }
  for (C cls : {C::ListImport, C::EnrichmentPaid, C::ProviderWrite, C::ExternalMcpRead, C::ExternalMcpWrite}) {
    bundle.tool_classes[cls] = ToolClassMode::Ask;
  }
  bundle.tool_classes[C::Fs] = ToolClassMode::Deny;
  bundle.tool_classes[C::Terminal] = ToolClassMode::Deny;
  bundle.max_rows_without_approval = 100;
  bundle.can_grant_approvals = true;
  return bundle;
}

PermissionDecision approval_for_tool_class(const AgentBotPolicy& policy, std::string_view name) {
  const bool class_name = is_tool_class_name(name);
  const auto is_any = [&](std::initializer_list<std::string_view> names) {
    return std::ranges::find(names, name) != names.end();
  };
  switch (policy.mode) {
    case BotMode::Custom: {
      if (!class_name) return D::Deny;
      auto it = policy.tools.find(std::string(name));
      return it == policy.tools.end() ? D::Deny : it->second;
    }
    case BotMode::Research:
      return is_any({"read_table", "web", "external_mcp_read"}) ? D::Allow : D::Deny;
    case BotMode::Draft:
      if (is_any({"read_table", "web", "external_mcp_read"})) return D::Allow;
      return is_any({"fs", "mutate_rows", "view_layout"}) ? D::Ask : D::Deny;
    case BotMode::Operator:
      if (is_any({"provider_write", "enrichment_paid"})) return D::Ask;
      return class_name ? D::Allow : D::Deny;
  }
  return D::Deny;
}

PermissionDecision apply_bot_policy(PermissionDecision decision, const std::optional<AgentBotPolicy>& policy,
                                    std::string_view tool_name, AgentToolClass cls) {
  if (!policy) return decision;
  const D bot = approval_for_tool_class(*policy, tool_class_name(cls));
  const bool browser_tool = is_browser_tool(tool_name);
  if (!policy->browser && browser_tool) return D::Deny;
  switch (bot) {
    case D::Allow:
      return decision;
    case D::Ask:
      return strictest(decision, D::Ask);
    case D::Deny:
      // A bot with its browser on keeps the browser whatever its classes say.
      return policy->browser && browser_tool ? decision : D::Deny;
  }
  return D::Deny;
}

PermissionDecision bot_role_class_decision(const RoleBundles& bundles, std::string_view role_name,
                                           const std::optional<AgentBotPolicy>& policy, std::string_view tool_name,
                                           AgentToolClass cls) {
  return apply_bot_policy(role_class_decision(bundles, role_name, cls), policy, tool_name, cls);
}

PermissionDecision enrichment_run_decision(const RolePermissionContext& context, std::uint32_t rows,
                                           bool writes_to_provider) {
  const RolePermissionBundle* bundle = context_bundle(context);
  const std::uint32_t limit = bundle == nullptr ? 0 : bundle->max_rows_without_approval;
  D decision = role_permission_decision(context, C::EnrichmentPaid);
  if (writes_to_provider) decision = strictest(decision, role_permission_decision(context, C::ProviderWrite));
  if (decision == D::Deny) return D::Deny;
  if (rows > limit) return D::Ask;
  return decision;
}

PermissionDecision owner_run_decision(const std::optional<RolePermissionBundle>& owner_bundle, std::uint32_t rows,
                                      MethodKind method_kind) {
  if (!owner_bundle) return D::Allow;
  if (method_kind == MethodKind::ListImport) {
    auto it = owner_bundle->tool_classes.find(C::ListImport);
    if (it != owner_bundle->tool_classes.end() && it->second == ToolClassMode::Deny) return D::Deny;
  }
  return rows > owner_bundle->max_rows_without_approval ? D::Ask : D::Allow;
}

std::string tool_args_digest(std::string_view tool_name, const platform::json::Value& arguments) {
  std::string input(tool_name);
  input.push_back('\0');
  canonical_json_into(arguments, input);
  return platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(input)));
}

std::string tool_args_key(std::string_view tool_name, const platform::json::Value& arguments) {
  return "args_" + tool_args_digest(tool_name, arguments);
}

}  // namespace korvell::connector_kit
