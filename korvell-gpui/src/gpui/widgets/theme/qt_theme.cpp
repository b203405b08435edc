#include "gpui/widgets/theme/qt_theme.hpp"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace korvell::gpui {

namespace {

QColor qcolor(const Color& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

}  // namespace

QString css_color(const Color& c) {
  return QString("rgba(%1, %2, %3, %4)")
      .arg(std::lround(c.r * 255))
      .arg(std::lround(c.g * 255))
      .arg(std::lround(c.b * 255))
      .arg(c.a, 0, 'f', 3);
}

QString theme_style_sheet(const Theme& t) {
  auto c = [&](const char* role) { return css_color(t.role(role)); };
  QString css;
  css += QString("QWidget#korvell-shell { background: %1; color: %2; }").arg(c("background"), c("foreground"));
  css += QString("#title-bar { background: %1; border-bottom: 1px solid %2; }")
             .arg(c("title_bar.background"), c("border"));
  css += QString("#sidebar { background: %1; border-right: 1px solid %2; }")
             .arg(c("sidebar.background"), c("sidebar.border"));
  css += QString("#sidebar QLabel, #sidebar QListWidget { color: %1; background: transparent; border: none; }")
             .arg(c("sidebar.foreground"));
  css += QString("#table-sidebar::item:selected { background: %1; color: %2; }")
             .arg(c("sidebar.accent.background"), c("foreground"));
  css += QString("#tab-strip { background: %1; border-bottom: 1px solid %2; }").arg(c("tab.background"), c("border"));
  css += QString("QFrame#tab { border-right: 1px solid %1; }").arg(c("border"));
  css += QString("QFrame#tab[active=\"true\"] { background: %1; }").arg(c("tab.active.background"));
  css += QString("#status-bar { background: %1; border-top: 1px solid %2; color: %3; }")
             .arg(c("status_bar.background"), c("border"), c("muted.foreground"));
  css += QString("#agent-panel { background: %1; border-left: 1px solid %2; }").arg(c("background"), c("border"));
  css += QString("#agent-resize { background: transparent; }");
  css += QString(
             "#title-bar QPushButton, #tab-strip QPushButton, QFrame[banner=\"true\"] QPushButton, "
             "QFrame[toast=\"true\"] QPushButton#%1 { border: none; background: transparent; padding: 4px 8px; "
             "color: %2; }")
             .arg("export-dismiss", c("foreground"));
  css += QString("#title-bar QPushButton:hover, #tab-strip QPushButton:hover { background: %1; border-radius: 6px; }")
             .arg(c("muted.background"));
  css += QString(".muted, QLabel[muted=\"true\"] { color: %1; }").arg(c("muted.foreground"));
  css += QString("QFrame[toast=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }")
             .arg(c("popover.background"), c("border"));
  css += QString("QFrame[banner=\"true\"] { background: %1; border: 1px solid %2; border-radius: 6px; }")
             .arg(c("muted.background"), c("danger.background"));
  css += QString(
             "QPushButton[primary=\"true\"] { background: %1; color: %2; border: none; border-radius: 6px; "
             "padding: 6px 12px; }")
             .arg(c("button.primary.background"), c("button.primary.foreground"));
  css += QString(
             "QPushButton[danger=\"true\"] { background: %1; color: %2; border: none; border-radius: 6px; "
             "padding: 6px 12px; }")
             .arg(c("button.danger.background"), c("button.danger.foreground"));
  css += QString("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 5px 8px; background: %2; color: %3; }")
             .arg(c("input.border"), c("background"), c("foreground"));
  css += QString("QLineEdit:focus { border: 1px solid %1; }").arg(c("ring"));
  css += QString("QListWidget { background: %1; color: %2; border: none; }").arg(c("background"), c("foreground"));
  css += QString("QListWidget::item:hover { background: %1; }").arg(c("list.hover.background"));
  css += QString("QListWidget::item:selected { background: %1; color: %2; }")
             .arg(c("list.active.background"), c("foreground"));
  css += QString("#modal-layer > QWidget { background: %1; border: 1px solid %2; border-radius: 10px; }")
             .arg(c("popover.background"), c("border"));
  return css;
}

void apply_theme(Appearance appearance, std::uint8_t zoom_tenths, LinkColor link_color) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  // Qt 6.4 has no query of the system's colour scheme: System is light.
  Theme theme = application_theme(theme_mode_for(appearance, false));
  theme.base_font_px = base_font_px(zoom_tenths);
  QPalette palette;
  palette.setColor(QPalette::Window, qcolor(theme.role("background")));
  palette.setColor(QPalette::WindowText, qcolor(theme.role("foreground")));
  palette.setColor(QPalette::Base, qcolor(theme.role("background")));
  palette.setColor(QPalette::AlternateBase, qcolor(theme.role("muted.background")));
  palette.setColor(QPalette::Text, qcolor(theme.role("foreground")));
  palette.setColor(QPalette::Button, qcolor(theme.role("muted.background")));
  palette.setColor(QPalette::ButtonText, qcolor(theme.role("foreground")));
  palette.setColor(QPalette::Highlight, qcolor(theme.role("primary.background")));
  palette.setColor(QPalette::HighlightedText, qcolor(theme.role("primary.foreground")));
  palette.setColor(QPalette::PlaceholderText, qcolor(theme.role("muted.foreground")));
  palette.setColor(QPalette::Link, qcolor(theme.role("link")));
  app->setPalette(palette);
  QFont font = app->font();
  // Body text is 14/16 of the base size, as the design's text sizes are.
  font.setPixelSize(static_cast<int>(std::lround(theme.base_font_px * 0.875)));
  app->setFont(font);
  app->setStyleSheet(theme_style_sheet(theme));
  app->setProperty("korvellLinkColor", static_cast<int>(link_color));
  app->setProperty("korvellDarkTheme", theme.mode == ThemeMode::Dark);
}

}  // namespace korvell::gpui
