// The window's one modal layer: dialogs of the window are content widgets
// pushed on a stack drawn over the window (the top one receives input), and
// closed by their element id. Nothing here runs a nested event loop.
#pragma once

#include <QWidget>
#include <vector>

namespace korvell::gpui {

class ModalStack : public QWidget {
  Q_OBJECT
 public:
  explicit ModalStack(QWidget* window);

  // Takes the content; its objectName is the dialog's element id.
  void push(QWidget* content);
  void close(const QString& id);
  QWidget* top() const { return stack_.empty() ? nullptr : stack_.back(); }
  bool contains(const QString& id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  std::vector<QWidget*> stack_;
};

}  // namespace korvell::gpui
