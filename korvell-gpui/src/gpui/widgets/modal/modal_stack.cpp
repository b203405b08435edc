#include "gpui/widgets/modal/modal_stack.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

namespace korvell::gpui {

ModalStack::ModalStack(QWidget* window) : QWidget(window) {
  setObjectName("modal-layer");
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet("#modal-layer { background: rgba(0, 0, 0, 90); }");
  hide();
  window->installEventFilter(this);
}

void ModalStack::push(QWidget* content, std::function<void()> on_dismiss) {
  QPointer<QWidget> previous(QApplication::focusWidget());
  content->setParent(this);
  content->setAttribute(Qt::WA_StyledBackground, true);
  content->installEventFilter(this);
  stack_.push_back({content, std::move(on_dismiss), previous});
  for (auto& e : stack_) e.content->setVisible(e.content == content);
  relayout();
  show();
  raise();
  content->show();
  content->setFocus();
}

void ModalStack::remove_at(std::size_t index) {
  Entry entry = std::move(stack_[index]);
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(index));
  entry.content->removeEventFilter(this);
  entry.content->hide();
  entry.content->deleteLater();
  if (stack_.empty()) {
    hide();
  } else {
    stack_.back().content->show();
    relayout();
  }
  // Keys go back to what had them before this dialog, else to the window.
  if (index == stack_.size()) {
    if (entry.previous_focus && entry.previous_focus->isVisible()) {
      entry.previous_focus->setFocus();
    } else if (!stack_.empty()) {
      stack_.back().content->setFocus();
    } else if (parentWidget() != nullptr) {
      parentWidget()->setFocus();
    }
  }
}

void ModalStack::close(const QString& id) {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].content->objectName() == id) return remove_at(i);
  }
}

void ModalStack::close_top() {
  if (!stack_.empty()) remove_at(stack_.size() - 1);
}

void ModalStack::dismiss_top() {
  if (stack_.empty()) return;
  QWidget* content = stack_.back().content;
  if (auto dismiss = stack_.back().on_dismiss) dismiss();
  // The action may have closed the dialog itself.
  if (!stack_.empty() && stack_.back().content == content) close_top();
}

bool ModalStack::contains(const QString& id) const {
  for (const auto& e : stack_) {
    if (e.content->objectName() == id) return true;
  }
  return false;
}

bool ModalStack::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
  if (event->type() == QEvent::KeyPress && !stack_.empty() && watched == stack_.back().content &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    dismiss_top();
    return true;
  }
  return false;
}

void ModalStack::relayout() {
  if (parentWidget() == nullptr) return;
  setGeometry(parentWidget()->rect());
  if (auto* content = top()) {
    content->adjustSize();
    const QSize hint = content->sizeHint();
    const int w = content->minimumWidth() > 0 && content->maximumWidth() == content->minimumWidth()
                      ? content->minimumWidth()
                      : std::max(hint.width(), 420);
    const int h = std::min(hint.height(), std::max(0, height() - 32));
    const QVariant top_margin = content->property("modalTop");
    const int y = top_margin.isValid() ? top_margin.toInt() : (height() - h) / 3;
    content->setGeometry((width() - w) / 2, y, w, h);
  }
}

}  // namespace korvell::gpui
