#include "gpui/widgets/shell/element_events.hpp"

#include <QPushButton>

namespace korvell::gpui {

QAbstractButton* element_button(const QString& id, const QString& label, const ElementEvent& on_event,
                                const QString& arg) {
  auto* button = new QPushButton(label);
  button->setObjectName(id);
  button->setCursor(Qt::PointingHandCursor);
  QObject::connect(button, &QPushButton::clicked, button, [on_event, id, arg] {
    if (on_event) on_event(id, arg);
  });
  return button;
}

}  // namespace korvell::gpui
