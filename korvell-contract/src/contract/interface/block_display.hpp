// How a chart block is drawn: the chart kind, titles, one entry per series
// and the palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/interface/value_format.hpp"

namespace korvell::contract {

enum class ChartKind : std::uint8_t { Kpi, Bar, Line, Area, Pie };

// Korvell is the multi-hue default; the others are tonal ramps of one hue.
enum class ColorStyle : std::uint8_t { Korvell, Greens, Yellows, Reds, Blues };

enum class SeriesAxis : std::uint8_t { Left, Right };

struct BlockSeries {
  std::string label;
  ValueFormat format;
  std::optional<std::uint8_t> palette_slot;
  std::optional<SeriesAxis> axis;
  bool operator==(const BlockSeries&) const = default;
};

struct BlockDisplay {
  ChartKind chart_kind = ChartKind::Bar;
  std::optional<std::string> title;
  std::optional<std::string> group_label;
  std::vector<BlockSeries> series;
  std::optional<bool> hide_legend;
  ColorStyle color_style = ColorStyle::Korvell;
  bool operator==(const BlockDisplay&) const = default;
};

std::string_view chart_kind_name(ChartKind kind);     // "kpi" ... "pie"
std::string_view color_style_name(ColorStyle style);  // "korvell" ... "blues"
std::string_view series_axis_name(SeriesAxis axis);   // "left", "right"

}  // namespace korvell::contract
