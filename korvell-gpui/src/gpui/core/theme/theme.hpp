// The window's colours: a table of named roles (the names the widget set's
// theme files use, e.g. "sidebar.background") in a light or dark mode. The
// base values of each mode are ours; `install_theme` then overwrites the
// application's fixed, copied and mode-dependent roles, as the window
// applies after every change of appearance.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "gpui/core/prefs/window_prefs.hpp"
#include "gpui/core/theme/color.hpp"

namespace korvell::gpui {

enum class ThemeMode { Light, Dark };

struct Theme {
  ThemeMode mode = ThemeMode::Light;
  std::map<std::string, Color, std::less<>> roles;
  double base_font_px = 16.0;

  // kTransparent for a role that is not set.
  Color role(std::string_view name) const;
};

// The widget set's base colours of the mode, before the application's roles.
Theme base_theme(ThemeMode mode);
// Sets the fixed roles, then the copied roles, then the mode's roles.
void install_theme(Theme& theme);
// Base theme of the mode with the application's roles installed.
Theme application_theme(ThemeMode mode);

// Light and Dark are themselves; System follows the system's dark flag.
ThemeMode theme_mode_for(Appearance appearance, bool system_is_dark);

// 16 px at zoom 10: 16 * tenths / 10.
double base_font_px(std::uint8_t zoom_tenths);

}  // namespace korvell::gpui
