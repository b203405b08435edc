#include "gpui/core/deep_links/invite_code.hpp"

namespace korvell::gpui {

bool is_invite_code(std::string_view text) {
  if (text.size() != kInviteCodeBytes || !text.starts_with("inv_")) return false;
  for (char c : text.substr(4)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace korvell::gpui
