#include "gpui/core/theme/color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvell::gpui {

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> color_from_hex(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  double channel[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = hex_digit(text[1 + 2 * i]);
    const int lo = hex_digit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channel[i] = (hi * 16 + lo) / 255.0;
  }
  return Color{channel[0], channel[1], channel[2], 1.0};
}

Color hex(std::string_view text) { return color_from_hex(text).value_or(Color{}); }

Color black_at(double alpha) { return Color{0, 0, 0, alpha}; }

Color overlay(Color bottom, Color top) {
  const double a = top.a;
  return Color{top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a),
               a + bottom.a * (1 - a)};
}

std::string hex_text(Color c) {
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return out;
}

}  // namespace korvell::gpui
