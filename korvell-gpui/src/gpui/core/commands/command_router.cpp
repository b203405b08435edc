#include "gpui/core/commands/command_router.hpp"

#include <algorithm>

namespace korvell::gpui {

const ActionHandler* ActionHandlers::find(std::string_view action) const {
  auto it = handlers_.find(action);
  return it == handlers_.end() ? nullptr : &it->second;
}

void CommandRouter::on_global(std::string action, std::function<void()> handler) {
  globals_[std::move(action)] = std::move(handler);
}

std::vector<std::string> CommandRouter::candidates(const Keystroke& pressed, std::span<const KeyNode> chain) const {
  ContextStack stack;
  for (const auto& node : chain) stack.push_back(node.contexts);
  struct Match {
    std::size_t depth;
    std::size_t row;
  };
  std::vector<Match> matches;
  const auto forms = binding_forms(pressed);
  for (std::size_t row = 0; row < bindings_.size(); ++row) {
    const auto& b = bindings_[row];
    if (std::find(forms.begin(), forms.end(), b.keystroke) == forms.end()) continue;
    if (!b.context) {
      matches.push_back({0, row});
    } else if (auto depth = match_depth(*b.context, stack)) {
      matches.push_back({*depth, row});
    }
  }
  std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.row > b.row;
  });
  std::vector<std::string> actions;
  for (const auto& m : matches) {
    const auto& action = bindings_[m.row].action;
    if (std::find(actions.begin(), actions.end(), action) == actions.end()) actions.push_back(action);
  }
  return actions;
}

bool CommandRouter::dispatch_key(const Keystroke& pressed, std::span<const KeyNode> chain) const {
  for (const auto& action : candidates(pressed, chain)) {
    if (dispatch_action(action, chain)) return true;
  }
  return false;
}

bool CommandRouter::dispatch_action(std::string_view action, std::span<const KeyNode> chain) const {
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it->handlers == nullptr) continue;
    if (const auto* handler = it->handlers->find(action); handler != nullptr && (*handler)()) return true;
  }
  if (auto it = globals_.find(action); it != globals_.end()) {
    it->second();
    return true;
  }
  return false;
}

}  // namespace korvell::gpui
