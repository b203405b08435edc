// A bare Qt window that ends after its first paint: the yardstick of the
// application's start-up benchmark.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
class FirstPaint : public QWidget {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return QWidget::event(e);
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstPaint window;
  window.resize(1280, 820);
  window.show();
  return QApplication::exec();
}
