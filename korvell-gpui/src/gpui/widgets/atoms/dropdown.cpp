#include "gpui/widgets/atoms/dropdown.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMenu>

namespace korvell::gpui {

TriggerWidth::TriggerWidth(QAbstractButton* trigger) : QObject(trigger) {
  setObjectName("trigger-width:" + trigger->objectName());
  trigger->installEventFilter(this);
  if (trigger->isVisible()) width_ = trigger->width();
}

bool TriggerWidth::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
    width_ = static_cast<QWidget*>(watched)->width();
  }
  return false;
}

QMenu* attach_dropdown(QAbstractButton* trigger, MenuBuilder builder, int min_width, MenuAnchor anchor) {
  auto* state = trigger->findChild<TriggerWidth*>("trigger-width:" + trigger->objectName(), Qt::FindDirectChildrenOnly);
  if (state == nullptr) state = new TriggerWidth(trigger);
  auto* menu = new QMenu(trigger);
  menu->setObjectName("dropdown-menu:" + trigger->objectName());
  QObject::connect(trigger, &QAbstractButton::clicked, menu, [trigger, menu, state, builder, min_width, anchor] {
    menu->clear();
    menu->setMinimumWidth(std::max(min_width, state->width()));
    if (builder) builder(menu);
    const bool right = anchor == MenuAnchor::TopRight || anchor == MenuAnchor::BottomRight;
    const bool top = anchor == MenuAnchor::TopLeft || anchor == MenuAnchor::TopRight;
    QPoint at = trigger->mapToGlobal(QPoint(right ? trigger->width() : 0, top ? 0 : trigger->height()));
    if (right) at.rx() -= menu->sizeHint().width();
    if (top) at.ry() -= menu->sizeHint().height();
    menu->popup(at);
  });
  return menu;
}

QLabel* menu_item_label(const QString& text, int max_width) {
  auto* label = new QLabel;
  label->setWordWrap(false);
  label->setStyleSheet("font-size: 14px;");
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, max_width));
  label->setToolTip(text);
  return label;
}

}  // namespace korvell::gpui
