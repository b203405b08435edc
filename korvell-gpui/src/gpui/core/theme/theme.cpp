#include "gpui/core/theme/theme.hpp"

#include <array>
#include <utility>

namespace korvell::gpui {

namespace {

using RoleList = std::array<std::pair<std::string_view, std::string_view>, 15>;

constexpr RoleList kLightBase{{
    {"background", "#ffffff"},
    {"foreground", "#1f1f1f"},
    {"muted.background", "#f4f4f2"},
    {"muted.foreground", "#6b6b68"},
    {"border", "#e2e3df"},
    {"ring", "#77be3b"},
    {"input.border", "#d4d5d2"},
    {"accent.foreground", "#1f1f1f"},
    {"popover.background", "#ffffff"},
    {"title_bar.background", "#f1f2ef"},
    {"tab.background", "#f7f7f5"},
    {"tab.active.background", "#ffffff"},
    {"status_bar.background", "#f1f2ef"},
    {"sidebar.foreground", "#1f1f1f"},
    {"link", "#0e7490"},
}};

constexpr RoleList kDarkBase{{
    {"background", "#1a1b19"},
    {"foreground", "#ececea"},
    {"muted.background", "#262725"},
    {"muted.foreground", "#9a9b97"},
    {"border", "#2d2e2c"},
    {"ring", "#77be3b"},
    {"input.border", "#3a3b38"},
    {"accent.foreground", "#ececea"},
    {"popover.background", "#1f201e"},
    {"title_bar.background", "#131412"},
    {"tab.background", "#161715"},
    {"tab.active.background", "#1a1b19"},
    {"status_bar.background", "#131412"},
    {"sidebar.foreground", "#ececea"},
    {"link", "#22d3ee"},
}};

constexpr std::string_view kDanger = "#ea3c33";
constexpr std::string_view kPrimary = "#77be3b";
constexpr std::string_view kOnPrimary = "#1f1f1f";
constexpr std::string_view kWarning = "#fbb420";

}  // namespace

Color Theme::role(std::string_view name) const {
  auto it = roles.find(name);
  return it == roles.end() ? kTransparent : it->second;
}

Theme base_theme(ThemeMode mode) {
  Theme theme;
  theme.mode = mode;
  for (const auto& [name, value] : mode == ThemeMode::Dark ? kDarkBase : kLightBase) {
    theme.roles[std::string(name)] = hex(value);
  }
  return theme;
}

void install_theme(Theme& theme) {
  auto set = [&](std::string_view name, Color c) { theme.roles[std::string(name)] = c; };
  const Color danger = hex(kDanger);
  set("button.danger.background", danger);
  set("button.danger.hover.background", overlay(danger, black_at(0.08)));
  set("button.danger.active.background", overlay(danger, black_at(0.16)));
  set("button.danger.foreground", hex("#ffffff"));
  for (auto name : {"danger.background", "danger.active.background", "danger.hover.background"}) set(name, danger);
  set("danger.foreground", hex("#ffffff"));
  for (auto name :
       {"button.primary.background", "button.primary.active.background", "button.primary.hover.background",
        "primary.background", "success.background", "success.hover.background", "success.active.background"}) {
    set(name, hex(kPrimary));
  }
  set("button.primary.foreground", hex(kOnPrimary));
  set("primary.foreground", hex(kOnPrimary));
  for (auto name : {"warning.background", "warning.active.background", "warning.hover.background"}) {
    set(name, hex(kWarning));
  }
  for (auto name : {"list.hover.background", "table.active.background", "table.hover.background"}) {
    set(name, kTransparent);
  }

  set("accent.background", theme.role("muted.background"));
  set("list.active.background", theme.role("muted.background"));
  set("table.background", theme.role("background"));
  set("table.active.border", theme.role("ring"));

  const bool dark = theme.mode == ThemeMode::Dark;
  set("sidebar.background", hex(dark ? "#131412" : "#f1f2ef"));
  set("sidebar.accent.background", hex(dark ? "#1e241a" : "#e0e8da"));
  set("sidebar.border", hex(dark ? "#2d2e2c" : "#d4d5d2"));
  set("window.border", black_at(dark ? 0.65 : 0.5));
}

Theme application_theme(ThemeMode mode) {
  Theme theme = base_theme(mode);
  install_theme(theme);
  return theme;
}

ThemeMode theme_mode_for(Appearance appearance, bool system_is_dark) {
  switch (appearance) {
    case Appearance::Light:
      return ThemeMode::Light;
    case Appearance::Dark:
      return ThemeMode::Dark;
    case Appearance::System:
      break;
  }
  return system_is_dark ? ThemeMode::Dark : ThemeMode::Light;
}

double base_font_px(std::uint8_t zoom_tenths) { return 16.0 * zoom_tenths / 10.0; }

}  // namespace korvell::gpui
