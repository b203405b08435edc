// sRGB colours with alpha, each channel in 0..1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvell::gpui {

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color&) const = default;
};

inline constexpr Color kTransparent{0, 0, 0, 0};

// "#rrggbb" with alpha 1.
std::optional<Color> color_from_hex(std::string_view hex);
Color hex(std::string_view text);  // REQUIRES: a valid "#rrggbb"
Color black_at(double alpha);
// `top` laid over an opaque `bottom` (source-over).
Color overlay(Color bottom, Color top);
// "#rrggbb" of the rounded channels (alpha dropped).
std::string hex_text(Color c);

}  // namespace korvell::gpui
