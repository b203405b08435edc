// Syntax colouring of formula text for the editor: a lenient scanner of its
// own that never fails and marks what it cannot read as error spans. Spans
// come in text order, do not overlap and leave out white space.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvell::formula {

enum class HighlightClass : std::uint8_t {
  Field = 0,
  Function = 1,
  Operator = 2,
  String = 3,
  Constant = 4,
  Paren = 5,
  Separator = 6,
  Error = 7,
};

struct HighlightSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive
  HighlightClass cls = HighlightClass::Error;
  bool operator==(const HighlightSpan&) const = default;
};

std::vector<HighlightSpan> highlight_tokens(std::string_view text);

}  // namespace korvell::formula
