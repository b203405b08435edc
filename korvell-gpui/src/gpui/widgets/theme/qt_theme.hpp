// Applying the window's Theme to Qt: the application palette, one style
// sheet built from the colour roles, and the base font size of the zoom.
#pragma once

#include <QString>

#include "gpui/core/theme/theme.hpp"

namespace korvell::gpui {

QString css_color(const Color& c);
QString theme_style_sheet(const Theme& theme);
// Installs the theme of the appearance at the zoom on the running application.
void apply_theme(Appearance appearance, std::uint8_t zoom_tenths, LinkColor link_color);

}  // namespace korvell::gpui
