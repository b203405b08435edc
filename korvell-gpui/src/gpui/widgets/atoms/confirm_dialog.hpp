// The one dialog that asks before a consequential change. Callers give
// texts and callbacks; the order is fixed here: "ok" and "cancel" run their
// callback while the dialog is still the top of the modal layer and then
// close it; "confirm-alternative" closes first and then runs. The layer's
// own dismissal (Escape) runs the cancel callback.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace korvell::gpui {

class ModalStack;

struct ConfirmAlternative {
  QString label;
  std::function<void()> run;
};

struct ConfirmDialogSpec {
  QString title;
  QString confirm_label;
  std::optional<QString> message;
  std::function<void()> on_confirm;
  std::function<void()> on_cancel;
  std::optional<ConfirmAlternative> alternative;
};

// Pushes the dialog ("confirm") on the layer, above anything already open.
void open_confirm_dialog(ModalStack* modals, ConfirmDialogSpec spec);

}  // namespace korvell::gpui
