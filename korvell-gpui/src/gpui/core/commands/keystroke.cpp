#include "gpui/core/commands/keystroke.hpp"

#include <array>
#include <utility>

namespace korvell::gpui {

namespace {

constexpr std::array<std::pair<char, char>, 3> kShiftedSymbols{{{'}', ']'}, {'{', '['}, {'+', '='}}};

constexpr std::array<std::string_view, 12> kNamedKeys{"up",     "down",  "left",      "right",  "tab",  "enter",
                                                      "escape", "space", "backspace", "delete", "home", "end"};

bool valid_key(std::string_view key) {
  if (key.size() == 1) return key[0] > 0x20 && key[0] < 0x7F;
  for (auto named : kNamedKeys) {
    if (named == key) return true;
  }
  return false;
}

}  // namespace

std::optional<Keystroke> parse_keystroke(std::string_view text) {
  Keystroke k;
  while (true) {
    if (text.starts_with("secondary-") && text.size() > 10) {
      k.secondary = true;
      text.remove_prefix(10);
    } else if (text.starts_with("shift-") && text.size() > 6) {
      k.shift = true;
      text.remove_prefix(6);
    } else if (text.starts_with("alt-") && text.size() > 4) {
      k.alt = true;
      text.remove_prefix(4);
    } else {
      break;
    }
  }
  if (!valid_key(text)) return std::nullopt;
  k.key = std::string(text);
  return k;
}

std::string keystroke_text(const Keystroke& k) {
  std::string text;
  if (k.secondary) text += "secondary-";
  if (k.alt) text += "alt-";
  if (k.shift) text += "shift-";
  return text + k.key;
}

std::string key_cap(const Keystroke& k) {
  std::string text;
  if (k.secondary) text += "Ctrl+";
  if (k.alt) text += "Alt+";
  if (k.shift) text += "Shift+";
  std::string key = k.key;
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
    key[0] = static_cast<char>(key[0] - 'a' + 'A');
  } else if (key.size() > 1) {
    key[0] = static_cast<char>(key[0] - 'a' + 'A');
  }
  return text + key;
}

std::vector<Keystroke> binding_forms(const Keystroke& pressed) {
  std::vector<Keystroke> forms{pressed};
  if (pressed.shift && pressed.key.size() == 1) {
    for (auto [shifted, plain] : kShiftedSymbols) {
      if (pressed.key[0] != shifted) continue;
      Keystroke without = pressed;
      without.shift = false;
      forms.push_back(without);
      Keystroke unshifted = pressed;
      unshifted.key = std::string(1, plain);
      forms.push_back(unshifted);
    }
  }
  return forms;
}

}  // namespace korvell::gpui
