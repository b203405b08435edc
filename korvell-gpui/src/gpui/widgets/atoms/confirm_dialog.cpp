#include "gpui/widgets/atoms/confirm_dialog.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "gpui/core/shell/confirm_layout.hpp"
#include "gpui/widgets/atoms/atoms.hpp"
#include "gpui/widgets/modal/modal_stack.hpp"

namespace korvell::gpui {

namespace {

// The content container: keeps the dialog centred on its measured height.
class ConfirmFrame : public QFrame {
 public:
  explicit ConfirmFrame(ModalStack* modals) : modals_(modals) {
    setObjectName("confirm");
    setFixedWidth(440);
  }

  void place() {
    const float viewport = static_cast<float>(modals_->height());
    const auto at = confirm_dialog_placement(viewport, measured_);
    setMaximumHeight(static_cast<int>(at.max_height));
    setProperty("modalTop", static_cast<int>(at.top));
  }

 protected:
  bool event(QEvent* e) override {
    const bool handled = QFrame::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize || e->type() == QEvent::Show) {
      const float measured = static_cast<float>(sizeHint().height());
      if (confirm_height_changed(measured_, measured)) {
        measured_ = measured;
        place();
        if (auto* w = parentWidget())
          QMetaObject::invokeMethod(
              w, [w] { w->updateGeometry(); }, Qt::QueuedConnection);
      }
    }
    return handled;
  }

 private:
  ModalStack* modals_;
  float measured_ = 0;
};

}  // namespace

void open_confirm_dialog(ModalStack* modals, ConfirmDialogSpec spec) {
  auto shared = std::make_shared<ConfirmDialogSpec>(std::move(spec));
  auto* frame = new ConfirmFrame(modals);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget;
  auto* header_row = new QHBoxLayout(header);
  header_row->setContentsMargins(16, 16, 16, 8);
  header_row->setSpacing(8);
  auto* icon = new QLabel;
  icon->setPixmap(
      svg_icon("icons/triangle-alert.svg", frame->palette().color(QPalette::PlaceholderText), 16).pixmap(16, 16));
  header_row->addWidget(icon);
  auto* title = new QLabel(shared->title);
  title->setObjectName("confirm-title");
  title->setWordWrap(true);
  title->setStyleSheet("font-size: 14px; font-weight: 500;");
  header_row->addWidget(title, 1);
  column->addWidget(header);

  auto* message_area = new QScrollArea;
  message_area->setObjectName("confirm-message");
  message_area->setWidgetResizable(true);
  message_area->setFrameShape(QFrame::NoFrame);
  message_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* message_box = new QWidget;
  auto* message_column = new QVBoxLayout(message_box);
  message_column->setContentsMargins(16, 8, 16, 8);
  message_column->setSpacing(12);
  if (shared->message) {
    auto* body = new QLabel(*shared->message);
    body->setObjectName("confirm-body");
    body->setWordWrap(true);
    body->setProperty("muted", true);
    body->setStyleSheet("font-size: 14px;");
    message_column->addWidget(body);
  }
  message_column->addStretch(1);
  message_area->setWidget(message_box);
  column->addWidget(message_area, 1);

  auto* footer = new QFrame;
  footer->setObjectName("confirm-footer");
  footer->setStyleSheet("#confirm-footer { border-top: 1px solid palette(mid); }");
  auto* footer_row = new QHBoxLayout(footer);
  footer_row->setContentsMargins(16, 12, 16, 12);
  footer_row->setSpacing(8);
  footer_row->addStretch(1);
  auto* cancel = text_button("cancel", "Cancel");
  footer_row->addWidget(cancel);
  if (shared->alternative) {
    auto* alternative = text_button("confirm-alternative", shared->alternative->label);
    footer_row->addWidget(alternative);
    QObject::connect(alternative, &QPushButton::clicked, modals, [modals, shared] {
      modals->close_top();
      if (shared->alternative->run) shared->alternative->run();
    });
  }
  auto* ok = new QPushButton(shared->confirm_label);
  ok->setObjectName("ok");
  ok->setFixedHeight(28);
  ok->setProperty("danger", true);
  ok->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                            " padding: 0 10px; font-weight: 400; }")
                        .arg(error_red().name()));
  footer_row->addWidget(ok);
  column->addWidget(footer);

  QObject::connect(ok, &QPushButton::clicked, modals, [modals, shared] {
    if (shared->on_confirm) shared->on_confirm();
    modals->close_top();
  });
  QObject::connect(cancel, &QPushButton::clicked, modals, [modals, shared] {
    if (shared->on_cancel) shared->on_cancel();
    modals->close_top();
  });
  frame->place();
  modals->push(frame, [shared] {
    if (shared->on_cancel) shared->on_cancel();
  });
}

}  // namespace korvell::gpui
