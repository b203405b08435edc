// A toast as the window draws it: element id, icon, tone, texts, buttons.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvell::gpui {

enum class ToastTone { Neutral, Progress, Error };

struct ToastButton {
  std::string id;
  std::string label;
  bool operator==(const ToastButton&) const = default;
};

struct ToastView {
  std::string id;
  std::string icon;  // "icons/circle-check.svg", ...
  ToastTone tone = ToastTone::Neutral;
  std::string title;
  std::optional<std::string> text;
  std::optional<std::string> detail;
  std::vector<ToastButton> buttons;
  std::optional<std::string> dismiss_id;
  bool operator==(const ToastView&) const = default;
};

// The banner of a failure inside a page: id, title, text, dismiss control.
struct NoticeView {
  std::string id;
  std::string title;
  std::string text;
  std::string dismiss_id;
  bool operator==(const NoticeView&) const = default;
};

}  // namespace korvell::gpui
