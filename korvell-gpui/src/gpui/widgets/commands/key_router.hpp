// Connects Qt to the command router: key presses of the application's
// windows are turned into keystrokes and routed through the focus chain
// (the focused widget and its ancestors, each with the key contexts it
// declares and the handlers attached to it); a press no handler consumed
// goes on to the widget as usual. Menu actions dispatch through the same
// chain. A widget declares contexts with the dynamic property
// "korvellKeyContext" ("DataTable", "FilterForm,List"); text inputs are
// "Input" by themselves.
#pragma once

#include <QHash>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "gpui/core/commands/command_router.hpp"

class QWidget;

namespace korvell::gpui {

inline constexpr const char* kKeyContextProperty = "korvellKeyContext";

std::optional<Keystroke> keystroke_of(const QKeyEvent& event);

class KeyRouter : public QObject {
  Q_OBJECT
 public:
  explicit KeyRouter(CommandRouter router);

  // The handlers of a widget (kept until the widget is destroyed).
  void attach(QWidget* widget, const ActionHandlers* handlers);
  CommandRouter& router() { return router_; }

  // The chain from `focus` up to its window, root first.
  std::vector<KeyNode> chain_for(QWidget* focus) const;
  bool dispatch_action(std::string_view action, QWidget* focus = nullptr);
  bool dispatch_key(const Keystroke& keystroke, QWidget* focus);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CommandRouter router_;
  QHash<const QObject*, const ActionHandlers*> handlers_;
};

}  // namespace korvell::gpui
