// What the window's own commands do to the Shell: page toggles, zoom,
// sidebar and agent panel, tabs, and the table-page commands whose feature
// is not there yet (they decline or do nothing, as their catalogue says).
// The widget layer runs the returned side effects (zoom, focus, palette,
// analytics) and then refreshes once.
#pragma once

#include <optional>
#include <string>

#include "gpui/core/commands/command.hpp"
#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

struct CommandOutcome {
  bool consumed = false;
  bool zoom_changed = false;
  bool focus_table_search = false;
  bool open_palette = false;
  bool check_for_updates = false;
  bool diagnostic_bundle = false;
  std::optional<ShellPage> page_viewed;  // for the page-view analytics event
};

// Handlers of the commands the Shell owns; nothing for other commands.
CommandOutcome apply_shell_command(Shell& shell, Command command);

// Shows `page` (adding its tab) or, when it is shown, the table page.
std::optional<ShellPage> toggle_page(Shell& shell, ShellPage page);
// Shows `page`, adding its tab; the page when it was not current.
std::optional<ShellPage> show_page(Shell& shell, ShellPage page);
// Removes the page's tab and shows the table page.
void close_page(Shell& shell, ShellPage page);

// An invitation code from a deep link: the Settings page opens on it.
std::optional<ShellPage> apply_invite_code(Shell& shell, std::string code);
// An interface link: the Interfaces page opens on it.
std::optional<ShellPage> apply_interface_link(Shell& shell, std::string interface_id);

// Adds the table to the recently opened tables unless it is there.
void remember_recent_table(Shell& shell, const std::string& table_id);

// The surface name of a page in analytics ("settings", "interfaces", ...).
std::string_view page_surface_name(ShellPage page);

// Grid row height for the zoom: 44 px * zoom / 10, halves away from zero.
int grid_row_height(std::uint8_t zoom_tenths);

}  // namespace korvell::gpui
