#include "gpui/core/deep_links/instance_message.hpp"

#include "gpui/core/app/process_start.hpp"

namespace korvell::gpui {

namespace {
constexpr std::string_view kHeader = "korvell-forward-v1";
constexpr std::string_view kLinkPrefix = "link ";
}  // namespace

std::string encode_instance_message(const InstanceMessage& message) {
  std::string text(kHeader);
  text += "\n";
  if (message.reopen) text += "reopen\n";
  for (const auto& link : message.links) text += std::string(kLinkPrefix) + link + "\n";
  text += "end\n";
  return text;
}

std::optional<InstanceMessage> decode_instance_message(std::string_view text) {
  if (text.size() > kMaxInstanceMessageBytes) return std::nullopt;
  InstanceMessage message;
  message.reopen = false;
  bool header = false;
  bool ended = false;
  while (!text.empty() && !ended) {
    const auto eol = text.find('\n');
    if (eol == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol + 1);
    if (!header) {
      if (line != kHeader) return std::nullopt;
      header = true;
    } else if (line == "reopen") {
      message.reopen = true;
    } else if (line.starts_with(kLinkPrefix)) {
      if (auto link = deep_link_from_arg(line.substr(kLinkPrefix.size()))) message.links.push_back(std::move(*link));
      if (message.links.size() > kMaxDeepLinks) return std::nullopt;
    } else if (line == "end") {
      ended = true;
    } else {
      return std::nullopt;
    }
  }
  if (!ended) return std::nullopt;
  return message;
}

}  // namespace korvell::gpui
