#include "gpui/core/palette/palette_entry.hpp"

namespace korvell::gpui {

namespace {

struct SectionInfo {
  std::string_view heading;
  PaletteScope scope;
};
constexpr std::array<SectionInfo, kPaletteSectionCount> kSections{{
    {"Recent", PaletteScope::Navigate},
    {"Navigate", PaletteScope::Navigate},
    {"Table", PaletteScope::Actions},
    {"View", PaletteScope::Settings},
    {"Panels", PaletteScope::Navigate},
    {"Grid", PaletteScope::Actions},
    {"Tables", PaletteScope::Tables},
    {"Interfaces", PaletteScope::Navigate},
    {"Integrations", PaletteScope::Navigate},
    {"Agents", PaletteScope::Navigate},
    {"Settings", PaletteScope::Settings},
    {"Workspaces", PaletteScope::Navigate},
    {"Help", PaletteScope::Actions},
}};

constexpr std::array<std::string_view, kPaletteScopeCount> kScopeLabels{"All", "Tables", "Actions", "Navigate",
                                                                        "Settings"};

constexpr std::array<SettingsSectionInfo, kSettingsSectionCount> kSettingsSections{{
    {"profile", "Profile", "icons/user-round.svg"},
    {"preferences", "Preferences", "icons/sliders-horizontal.svg"},
    {"notifications", "Notifications", "icons/bell.svg"},
    {"connected_accounts", "Connected accounts", "icons/link-2.svg"},
    {"security", "Security", "icons/shield.svg"},
    {"general", "General", "icons/settings-2.svg"},
    {"data_storage", "Data & storage", "icons/database.svg"},
    {"import_export", "Import & export", "icons/download.svg"},
    {"team", "Team", "icons/users.svg"},
    {"permissions", "Permissions", "icons/lock-keyhole.svg"},
    {"workspace_security", "Security", "icons/shield.svg"},
    {"workspace_integrations", "Integrations", "icons/plug.svg"},
    {"applications", "Applications", "icons/app-window.svg"},
    {"agents", "Agents", "icons/bot.svg"},
    {"mcp_servers", "MCP servers", "icons/server.svg"},
    {"skills", "Skills", "icons/sparkles.svg"},
    {"memory", "Memory", "icons/brain.svg"},
    {"api", "API", "icons/key-round.svg"},
    {"webhooks", "Webhooks", "icons/webhook.svg"},
    {"members", "Members", "icons/users.svg"},
    {"instance", "Instance", "icons/cloud.svg"},
    {"workspaces", "Workspaces", "icons/building-2.svg"},
}};

constexpr std::array<AgentProgramInfo, kAgentProgramCount> kAgentPrograms{{
    {"claude_code", "Claude Agent"},
    {"codex", "Codex"},
    {"cursor", "Cursor"},
    {"gemini", "Gemini CLI"},
    {"github_copilot", "GitHub Copilot"},
    {"grok", "Grok Build"},
    {"antigravity", "Antigravity"},
}};

}  // namespace

std::string_view palette_section_heading(PaletteSection section) {
  return kSections[static_cast<std::size_t>(section)].heading;
}

PaletteScope palette_section_scope(PaletteSection section) {
  return kSections[static_cast<std::size_t>(section)].scope;
}

std::string_view palette_scope_label(PaletteScope scope) { return kScopeLabels[static_cast<std::size_t>(scope)]; }

bool entry_in_scope(const PaletteEntry& entry, PaletteScope scope) {
  if (scope == PaletteScope::All) return true;
  if (entry.id == "nav.open-settings") return scope == PaletteScope::Settings;
  return palette_section_scope(entry.section) == scope;
}

const std::array<SettingsSectionInfo, kSettingsSectionCount>& settings_sections() { return kSettingsSections; }

std::string settings_nav_id(std::uint8_t section) {
  return "settings-nav-" + std::string(kSettingsSections.at(section).name);
}

const std::array<AgentProgramInfo, kAgentProgramCount>& agent_programs() { return kAgentPrograms; }

std::optional<std::uint8_t> parse_agent_provider_kind(std::string_view slug) {
  for (std::size_t i = 0; i < kAgentPrograms.size(); ++i) {
    if (kAgentPrograms[i].slug == slug) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace korvell::gpui
