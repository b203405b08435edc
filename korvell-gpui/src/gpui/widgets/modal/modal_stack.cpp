#include "gpui/widgets/modal/modal_stack.hpp"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace korvell::gpui {

ModalStack::ModalStack(QWidget* window) : QWidget(window) {
  setObjectName("modal-layer");
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet("#modal-layer { background: rgba(0, 0, 0, 90); }");
  hide();
  window->installEventFilter(this);
}

void ModalStack::push(QWidget* content) {
  content->setParent(this);
  content->setAttribute(Qt::WA_StyledBackground, true);
  stack_.push_back(content);
  for (auto* w : stack_) w->setVisible(w == content);
  relayout();
  show();
  raise();
  content->show();
  content->setFocus();
}

void ModalStack::close(const QString& id) {
  for (auto it = stack_.begin(); it != stack_.end(); ++it) {
    if ((*it)->objectName() != id) continue;
    (*it)->deleteLater();
    stack_.erase(it);
    break;
  }
  if (stack_.empty()) {
    hide();
    // Keys go back to the window once its last dialog is gone.
    if (parentWidget() != nullptr) parentWidget()->setFocus();
    return;
  }
  stack_.back()->show();
  relayout();
}

bool ModalStack::contains(const QString& id) const {
  for (auto* w : stack_) {
    if (w->objectName() == id) return true;
  }
  return false;
}

bool ModalStack::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
  return false;
}

void ModalStack::relayout() {
  if (parentWidget() == nullptr) return;
  setGeometry(parentWidget()->rect());
  if (auto* content = top()) {
    content->adjustSize();
    const QSize size = content->sizeHint().expandedTo(QSize(420, 0));
    content->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 3, size.width(), size.height());
  }
}

}  // namespace korvell::gpui
