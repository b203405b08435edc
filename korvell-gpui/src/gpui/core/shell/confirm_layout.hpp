// Where the confirm dialog sits: centred on its measured height (200 px
// until measured), never taller than the smaller of the viewport minus 32
// and 80 % of it, and at least 16 px from the top.
#pragma once

namespace korvell::gpui {

struct ConfirmPlacement {
  float max_height = 0;
  float top = 16;
  bool operator==(const ConfirmPlacement&) const = default;
};
ConfirmPlacement confirm_dialog_placement(float viewport_height, float measured_height);
// A measured height worth a redraw: it moved by more than half a pixel.
bool confirm_height_changed(float stored, float measured);

}  // namespace korvell::gpui
