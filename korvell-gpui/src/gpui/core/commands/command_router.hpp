// The one router of the window's commands. A key press is matched against
// the binding table in the focused view's context stack; the candidate
// actions (most specific binding first, and at equal depth the binding added
// last) are dispatched in turn, each bubbling from the focused node to the
// root and then to the application-wide handlers, until a handler consumes
// it. A handler that finds nothing to act on declines, and the press moves
// on. Menu entries and code dispatch an action by name through the same path.
//
// Not thread-safe: used on the main thread only.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpui/core/commands/binding_table.hpp"

namespace korvell::gpui {

// Returns true when it consumed the action.
using ActionHandler = std::function<bool()>;

class ActionHandlers {
 public:
  void on(std::string action, ActionHandler handler) { handlers_[std::move(action)] = std::move(handler); }
  const ActionHandler* find(std::string_view action) const;

 private:
  std::map<std::string, ActionHandler, std::less<>> handlers_;
};

// One node of the focus chain: its declared contexts and its handlers.
struct KeyNode {
  KeyContextSet contexts;
  const ActionHandlers* handlers = nullptr;
};

class CommandRouter {
 public:
  explicit CommandRouter(std::vector<KeyBinding> bindings) : bindings_(std::move(bindings)) {}

  // Application-wide handlers always consume.
  void on_global(std::string action, std::function<void()> handler);

  // The actions a press may run in this chain (root first), in trial order.
  std::vector<std::string> candidates(const Keystroke& pressed, std::span<const KeyNode> chain) const;
  // True when some handler consumed one of the candidates.
  bool dispatch_key(const Keystroke& pressed, std::span<const KeyNode> chain) const;
  bool dispatch_action(std::string_view action, std::span<const KeyNode> chain) const;

  const std::vector<KeyBinding>& bindings() const { return bindings_; }

 private:
  std::vector<KeyBinding> bindings_;
  std::map<std::string, std::function<void()>, std::less<>> globals_;
};

}  // namespace korvell::gpui
