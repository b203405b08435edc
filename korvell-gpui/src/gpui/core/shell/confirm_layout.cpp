#include "gpui/core/shell/confirm_layout.hpp"

#include <algorithm>
#include <cmath>

namespace korvell::gpui {

ConfirmPlacement confirm_dialog_placement(float viewport_height, float measured_height) {
  const float v = viewport_height;
  const float m = std::max(0.0f, std::min(v - 32.0f, 0.8f * v));
  const float h = measured_height > 0 ? measured_height : 200.0f;
  return {m, std::max(16.0f, (v - (std::min(h, m) + 2.0f)) / 2.0f)};
}

bool confirm_height_changed(float stored, float measured) { return std::fabs(measured - stored) > 0.5f; }

}  // namespace korvell::gpui
