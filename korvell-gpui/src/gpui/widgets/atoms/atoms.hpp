// Small shared elements of the window: the plain text button, a button with
// an icon and a label, the one-line error callout, a logo with a label, the
// plain-text tooltip, and icons drawn from the SVG files in the program's
// resources (":/icons/...").
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace korvell::gpui {

// "icons/plus.svg" drawn in `color` (the theme's text colour when invalid).
QIcon svg_icon(const QString& name, const QColor& color = {}, int size = 16);
bool svg_icon_exists(const QString& name);

// Transparent, 28 px high, 10 px side padding, normal weight.
QPushButton* text_button(const QString& id, const QString& label);
QPushButton* text_button_for_id(const QString& id, const QString& label);
// The label as tooltip as well; 28 px high.
QPushButton* icon_text_button(const QString& id, const QString& label, const QString& icon);
// An icon-only button with a tooltip ("add-table", "sidebar-version-check").
QPushButton* icon_button(const QString& id, const QString& icon, const QString& tooltip);
// The alert icon and the message in the fixed error red.
QWidget* error_callout(const QString& id, const QString& message);
QWidget* logo_label(const QString& id, const QString& label, const QIcon& logo);
void set_text_tooltip(QWidget* widget, const QString& text);
inline constexpr const char* kCopyCommitIdTooltip = "Copy commit id";

// The fixed error red, HSLA(2.95°, 81.3 %, 55.9 %).
QColor error_red();

}  // namespace korvell::gpui
