// Keystrokes in the keymap's notation: modifier words joined by "-" in front
// of the key ("secondary-shift-f", "secondary--"). "secondary" is the main
// command modifier: Ctrl on Linux, shown on key caps as "Ctrl".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::gpui {

struct Keystroke {
  bool secondary = false;
  bool shift = false;
  bool alt = false;
  std::string key;  // "up", "enter", "escape", "space", "q", "=", "}", ...
  bool operator==(const Keystroke&) const = default;
};

std::optional<Keystroke> parse_keystroke(std::string_view text);
std::string keystroke_text(const Keystroke& k);
// "Ctrl+Shift+F" for the menus.
std::string key_cap(const Keystroke& k);

// The forms under which a pressed key may be bound: the press itself and,
// for a symbol typed with Shift on a US layout ("}", "{", "+"), the symbol
// without Shift and the unshifted key with Shift.
std::vector<Keystroke> binding_forms(const Keystroke& pressed);

}  // namespace korvell::gpui
