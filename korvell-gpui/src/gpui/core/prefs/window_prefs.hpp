// The window's preferences file "gpui-prefs.json" in the data folder: the
// interface preferences and the open tabs of each workspace.
//
// Format (one object; the writer emits these members in this order, pretty
// printed with two spaces and a final line feed; the reader looks each one
// up by name, ignores unknown members and gives the default for an absent or
// mistyped one, independently of the others):
//   "appearance": "system" | "light" | "dark"           other text: system
//   "uiZoom": zoom factor, 1.0 = 100 %                  x*10 rounded, 7..20 tenths
//   "agentPanelWidth": number | null                    rounded; clamped later
//   "linkColor": "cyan" | "sea" | "ocean" | "green" | "yellow"   other: cyan
//   "agentSkipEscalationConfirm": boolean
//   "fullName": string                                  trimmed, 120 characters
//   "timezone": one of the 45 supported zones | "system"
//   "tableFreeze": { table id: count }                  decimal digits, > 0, u64
//   "workspaces": { workspace id: {
//       "tabOrder": ["table:<id>" | "superior:<page name>", ...],
//       "activeTableId": string | null,
//       "agentTabOrder": [non-empty string, ...] } }
// Floats are written in the shortest form that reads back, always with a
// fraction ("1.0", "480.0"). Maps are written sorted by id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpui/core/shell/shell_page.hpp"

namespace korvell::gpui {

inline constexpr std::string_view kPrefsFileName = "gpui-prefs.json";
inline constexpr std::uint8_t kZoomDefault = 10;
inline constexpr std::uint8_t kZoomMin = 7;
inline constexpr std::uint8_t kZoomMax = 20;
inline constexpr std::size_t kFullNameChars = 120;

enum class Appearance : std::uint8_t { System = 0, Light = 1, Dark = 2 };
enum class LinkColor : std::uint8_t { Cyan = 0, Sea = 1, Ocean = 2, Green = 3, Yellow = 4 };

struct WorkspaceTabs {
  std::vector<ShellTab> tab_order;
  std::optional<std::string> active_table_id;
  std::vector<std::string> agent_tab_order;
  bool operator==(const WorkspaceTabs&) const = default;
};

struct WindowPrefs {
  Appearance appearance = Appearance::System;
  std::uint8_t ui_zoom = kZoomDefault;
  std::optional<float> agent_panel_width;
  LinkColor link_color = LinkColor::Cyan;
  bool skip_escalation_confirm = false;
  std::optional<std::string> full_name;
  std::optional<std::string_view> time_zone;  // an entry of kSupportedTimeZones
  std::map<std::string, std::uint64_t> table_freeze;
  std::map<std::string, WorkspaceTabs> workspaces;
  bool operator==(const WindowPrefs&) const = default;
};

// Trimmed, cut to its first 120 characters, trimmed at its end again.
std::string normalize_full_name(std::string_view name);

WindowPrefs decode_window_prefs(std::string_view text);
std::string encode_window_prefs(const WindowPrefs& prefs);

// Defaults when the folder is absent or the file is missing or bad.
WindowPrefs read_window_prefs(const std::optional<std::filesystem::path>& data_folder);
// Through "gpui-prefs.json.tmp" and a rename, under a process-wide mutex;
// false when any step failed (the caller drops it).
bool save_window_prefs(const WindowPrefs& prefs, const std::filesystem::path& file);

}  // namespace korvell::gpui
