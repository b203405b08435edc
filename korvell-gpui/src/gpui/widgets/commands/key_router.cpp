#include "gpui/widgets/commands/key_router.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace korvell::gpui {

namespace {

bool is_text_input(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

std::optional<std::string> key_name(int key) {
  switch (key) {
    case Qt::Key_Up:
      return "up";
    case Qt::Key_Down:
      return "down";
    case Qt::Key_Left:
      return "left";
    case Qt::Key_Right:
      return "right";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return "tab";
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return "enter";
    case Qt::Key_Escape:
      return "escape";
    case Qt::Key_Space:
      return "space";
    case Qt::Key_Backspace:
      return "backspace";
    case Qt::Key_Delete:
      return "delete";
    case Qt::Key_Home:
      return "home";
    case Qt::Key_End:
      return "end";
    default:
      break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  if (key > 0x20 && key < 0x7F) return std::string(1, static_cast<char>(key));
  return std::nullopt;
}

}  // namespace

std::optional<Keystroke> keystroke_of(const QKeyEvent& event) {
  auto name = key_name(event.key());
  if (!name) return std::nullopt;
  Keystroke k;
  k.key = *name;
  const auto mods = event.modifiers();
  k.secondary = mods.testFlag(Qt::ControlModifier);
  k.shift = mods.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
  k.alt = mods.testFlag(Qt::AltModifier);
  return k;
}

KeyRouter::KeyRouter(CommandRouter router) : router_(std::move(router)) {}

void KeyRouter::attach(QWidget* widget, const ActionHandlers* handlers) {
  handlers_.insert(widget, handlers);
  connect(widget, &QObject::destroyed, this, [this](QObject* gone) { handlers_.remove(gone); });
}

std::vector<KeyNode> KeyRouter::chain_for(QWidget* focus) const {
  std::vector<KeyNode> chain;
  for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
    KeyNode node;
    const QString declared = w->property(kKeyContextProperty).toString();
    for (const auto& name : declared.split(',', Qt::SkipEmptyParts)) node.contexts.insert(name.trimmed().toStdString());
    if (is_text_input(w)) node.contexts.insert("Input");
    node.handlers = handlers_.value(w, nullptr);
    chain.push_back(std::move(node));
    if (w->isWindow()) break;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

bool KeyRouter::dispatch_action(std::string_view action, QWidget* focus) {
  if (focus == nullptr) focus = QApplication::focusWidget();
  if (focus == nullptr) focus = QApplication::activeWindow();
  auto chain = chain_for(focus);
  return router_.dispatch_action(action, chain);
}

bool KeyRouter::dispatch_key(const Keystroke& keystroke, QWidget* focus) {
  auto chain = chain_for(focus);
  if (chain.empty()) return false;
  return router_.dispatch_key(keystroke, chain);
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  // Each press reaches the filter once per widget it travels through; only
  // the focused one (or a window without focus) routes it.
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr ? widget != focus : !widget->isWindow()) return false;
  auto keystroke = keystroke_of(*static_cast<QKeyEvent*>(event));
  if (!keystroke) return false;
  return dispatch_key(*keystroke, widget);
}

}  // namespace korvell::gpui
