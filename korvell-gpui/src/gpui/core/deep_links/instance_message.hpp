// What a second copy of the program hands to the running one over the
// owner-only local socket ".instance.sock" in the data folder, before it
// exits. UTF-8 text, one item per line, in this order:
//   korvell-forward-v1
//   reopen
//   link <deep link>        zero to 64 lines
//   end
// The receiver checks every link again with the command-line rule, refuses
// a message over kMaxInstanceMessageBytes, and ignores one without "end".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::gpui {

inline constexpr std::string_view kInstanceSocketName = ".instance.sock";
inline constexpr std::size_t kMaxInstanceMessageBytes = 64 * (8192 + 6) + 64;

struct InstanceMessage {
  std::vector<std::string> links;
  bool reopen = true;
  bool operator==(const InstanceMessage&) const = default;
};

std::string encode_instance_message(const InstanceMessage& message);
std::optional<InstanceMessage> decode_instance_message(std::string_view text);

}  // namespace korvell::gpui
