// The window's one modal layer: dialogs of the window are content widgets
// pushed on a stack drawn over the window (the top one receives input), and
// closed by their element id or from the top. Escape on the top dialog is
// the layer's dismissal: it runs the dialog's dismiss action, then removes
// it. Focus returns to what had it before the dialog opened. Nothing here
// runs a nested event loop.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace korvell::gpui {

class ModalStack : public QWidget {
  Q_OBJECT
 public:
  explicit ModalStack(QWidget* window);

  // Takes the content; its objectName is the dialog's element id.
  void push(QWidget* content, std::function<void()> on_dismiss = {});
  void close(const QString& id);
  void close_top();
  // The layer's own dismissal of the top dialog.
  void dismiss_top();
  QWidget* top() const { return stack_.empty() ? nullptr : stack_.back().content; }
  bool contains(const QString& id) const;
  std::size_t depth() const { return stack_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QWidget* content;
    std::function<void()> on_dismiss;
    QPointer<QWidget> previous_focus;
  };
  void remove_at(std::size_t index);
  void relayout();
  std::vector<Entry> stack_;
};

}  // namespace korvell::gpui
