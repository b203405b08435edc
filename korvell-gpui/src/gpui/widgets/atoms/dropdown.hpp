// The window's dropdown element: a trigger button that opens a popup menu
// ("dropdown-menu:<trigger id>") filled by the caller's builder each time it
// opens, never narrower than the trigger as last laid out. The trigger's
// width lives in a state object "trigger-width:<trigger id>" beside it.
#pragma once

#include <QObject>
#include <functional>

class QAbstractButton;
class QLabel;
class QMenu;
class QWidget;

namespace korvell::gpui {

// The trigger's width as last laid out (0 until it has been).
class TriggerWidth : public QObject {
  Q_OBJECT
 public:
  explicit TriggerWidth(QAbstractButton* trigger);
  int width() const { return width_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int width_ = 0;
};

enum class MenuAnchor { TopLeft, TopRight, BottomLeft, BottomRight };

using MenuBuilder = std::function<void(QMenu* menu)>;

// Attaches the menu to the trigger; returns the menu (owned by the trigger).
QMenu* attach_dropdown(QAbstractButton* trigger, MenuBuilder builder, int min_width,
                       MenuAnchor anchor = MenuAnchor::BottomLeft);
// The one-line label of a menu item, cut with "…" when too long.
QLabel* menu_item_label(const QString& text, int max_width = 240);

}  // namespace korvell::gpui
