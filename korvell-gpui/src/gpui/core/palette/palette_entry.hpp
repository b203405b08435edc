// One row of the command palette and the groups, scopes and glyphs around
// it. A row holds no callback: its id is the command that runs when it is
// chosen, either a fixed id or a prefix followed by an argument.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::gpui {

enum class PaletteSection : std::uint8_t {
  Recent = 0,
  Navigate,
  Table,
  View,
  Panels,
  Grid,
  Tables,
  Interfaces,
  Integrations,
  Agents,
  Settings,
  Workspaces,
  Help,
};
inline constexpr std::size_t kPaletteSectionCount = 13;

enum class PaletteScope : std::uint8_t { All = 0, Tables, Actions, Navigate, Settings };
inline constexpr std::size_t kPaletteScopeCount = 5;

std::string_view palette_section_heading(PaletteSection section);
PaletteScope palette_section_scope(PaletteSection section);
std::string_view palette_scope_label(PaletteScope scope);

// Tag and payload: tags 0-9 a bot avatar (style, colour), 10 an agent
// program's logo (kind), 12 a settings section's icon, 13 none.
struct PaletteGlyph {
  std::uint8_t tag = 13;
  std::uint8_t payload = 0;
  bool operator==(const PaletteGlyph&) const = default;
};
inline constexpr std::uint8_t kGlyphAgentLogo = 10;
inline constexpr std::uint8_t kGlyphSettingsIcon = 12;
inline constexpr std::uint8_t kGlyphNone = 13;

struct PaletteEntry {
  std::string id;
  std::string title;
  std::optional<std::string> detail;
  std::vector<std::string_view> keywords;  // static texts, never shown
  std::optional<std::string_view> keys;    // "Mod+Shift+]"
  std::optional<std::string> logo;
  PaletteGlyph glyph;
  PaletteSection section = PaletteSection::Navigate;
  bool operator==(const PaletteEntry&) const = default;
};

struct PaletteGroup {
  PaletteSection section;
  std::vector<PaletteEntry> entries;
  bool operator==(const PaletteGroup&) const = default;
};

// Whether a scope admits the entry; "nav.open-settings" belongs to Settings.
bool entry_in_scope(const PaletteEntry& entry, PaletteScope scope);

// The settings sections in their fixed order, with their snake-case names
// and titles; a settings row's glyph payload is the section's index.
struct SettingsSectionInfo {
  std::string_view name;   // "connected_accounts"
  std::string_view title;  // "Connected accounts"
  std::string_view icon;   // "icons/link-2.svg"
};
inline constexpr std::size_t kSettingsSectionCount = 22;
const std::array<SettingsSectionInfo, kSettingsSectionCount>& settings_sections();
// "settings-nav-" + the section's snake-case name.
std::string settings_nav_id(std::uint8_t section);

// The agent programs: slug and display name by kind.
struct AgentProgramInfo {
  std::string_view slug;
  std::string_view name;
};
inline constexpr std::size_t kAgentProgramCount = 7;
const std::array<AgentProgramInfo, kAgentProgramCount>& agent_programs();
std::optional<std::uint8_t> parse_agent_provider_kind(std::string_view slug);

}  // namespace korvell::gpui
