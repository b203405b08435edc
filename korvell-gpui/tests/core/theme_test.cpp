#include <gtest/gtest.h>

#include "gpui/core/theme/theme.hpp"

namespace korvell::gpui {
namespace {

TEST(Theme, ModeRolesChangeWhileFixedRolesStay) {
  const Theme light = application_theme(ThemeMode::Light);
  const Theme dark = application_theme(ThemeMode::Dark);
  EXPECT_EQ(hex_text(light.role("sidebar.background")), "#f1f2ef");
  EXPECT_EQ(hex_text(dark.role("sidebar.background")), "#131412");
  EXPECT_DOUBLE_EQ(light.role("window.border").a, 0.5);
  EXPECT_DOUBLE_EQ(dark.role("window.border").a, 0.65);
  for (auto role : {"danger.background", "warning.background", "success.background", "primary.background",
                    "button.danger.hover.background", "primary.foreground"}) {
    EXPECT_EQ(light.role(role), dark.role(role)) << role;
  }
  EXPECT_EQ(hex_text(light.role("primary.background")), "#77be3b");
  EXPECT_EQ(hex_text(light.role("warning.background")), "#fbb420");
  // Black at 8 % and 16 % over the danger colour.
  EXPECT_EQ(hex_text(light.role("button.danger.hover.background")), "#d7372f");
  EXPECT_EQ(hex_text(light.role("button.danger.active.background")), "#c5322b");
  for (auto role : {"list.hover.background", "table.hover.background", "table.active.background"}) {
    EXPECT_EQ(light.role(role), kTransparent) << role;
  }
  EXPECT_EQ(light.role("table.active.border"), light.role("ring"));
  EXPECT_EQ(dark.role("accent.background"), dark.role("muted.background"));
  EXPECT_EQ(dark.role("table.background"), dark.role("background"));
}

TEST(Theme, AppearanceAndZoom) {
  EXPECT_EQ(theme_mode_for(Appearance::Dark, false), ThemeMode::Dark);
  EXPECT_EQ(theme_mode_for(Appearance::Light, true), ThemeMode::Light);
  EXPECT_EQ(theme_mode_for(Appearance::System, true), ThemeMode::Dark);
  EXPECT_DOUBLE_EQ(base_font_px(10), 16.0);
  EXPECT_DOUBLE_EQ(base_font_px(7), 11.2);
  EXPECT_DOUBLE_EQ(base_font_px(13), 20.8);
  EXPECT_DOUBLE_EQ(base_font_px(20), 32.0);
}

}  // namespace
}  // namespace korvell::gpui
