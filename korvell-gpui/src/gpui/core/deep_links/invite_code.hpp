// Invitation codes of workspace invitations: "inv_" and 48 lower-case
// hexadecimal digits, 52 bytes in all.
#pragma once

#include <string_view>

namespace korvell::gpui {

inline constexpr std::size_t kInviteCodeBytes = 52;

bool is_invite_code(std::string_view text);

}  // namespace korvell::gpui
