// Running a chosen palette row against the Shell: remembering the last and
// recent commands, and the meaning of every id. Ids that stand for window
// commands go through the command router (`palette_command_action`); the
// rest change the Shell here or name an effect the window carries out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gpui/core/palette/palette.hpp"
#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

inline constexpr std::size_t kRecentPaletteCommands = 8;

// Keeps only table switches, chat openings and settings sections, most
// recent first, each once, eight at most.
void remember_recent_palette_command(Shell& shell, const std::string& id);
// Records the choice; the id to run (the last command for "palette.repeat",
// none when nothing ran before).
std::optional<std::string> remember_palette_choice(Shell& shell, const std::string& id, const std::string& title);

// What the window does beyond the Shell change.
enum class PaletteEffect {
  None,
  About,
  WhatsNew,
  ContactSupport,
  SecurityReport,
  ThirdPartyNotices,
  CheckForUpdates,
  DiagnosticBundle,
  NewTable,
  FocusGrid,
};
struct PaletteRun {
  PaletteEffect effect = PaletteEffect::None;
  std::optional<ShellPage> page_viewed;  // for the page-view analytics event
  bool operator==(const PaletteRun&) const = default;
};

// Shows a page (1-5): the page-view event only when it changes.
std::optional<ShellPage> open_page(Shell& shell, ShellPage page);
// An unsigned decimal with an optional leading "+", no overflow.
std::optional<std::uint64_t> parse_column_index(std::string_view text);
// The visible settings section whose navigation id is `nav_id`.
std::optional<std::uint8_t> find_settings_section(const std::vector<std::uint8_t>& visible, std::string_view nav_id);
// The settings sections the rail shows for the current account state.
std::vector<std::uint8_t> visible_settings_sections(const Shell& shell);

PaletteRun run_palette_command(Shell& shell, const std::string& id);

// What an opening reads from the window's state.
PaletteSources palette_sources(const Shell& shell, std::int64_t now_ms);
// Opening the palette closes the table page's popovers first.
void close_popovers_for_palette(Shell& shell);

}  // namespace korvell::gpui
