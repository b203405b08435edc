// The merged JSON shape of a column's values over some rows: every path
// (JSON pointer) found in the values with the JSON type found there
// ("object", "array", "string", "number", "boolean", "null"), "mixed" where
// rows disagree. Array elements are merged under index 0, so every path can be
// looked up in a typical value. Paths come in first-seen order; the walk stops
// at 8 levels and 256 paths.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/records/record_reading.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxShapeDepth = 8;
inline constexpr std::size_t kMaxShapePaths = 256;

struct ShapeEntry {
  std::string path;
  std::string type;
  bool operator==(const ShapeEntry&) const = default;
};

// A member name as one JSON pointer segment: "~" as "~0", "/" as "~1".
std::string escape_pointer_segment(std::string_view name);

// Values of the field that are JSON documents (a Json cell, or text holding
// an object or array) take part; others are skipped.
Result<std::vector<ShapeEntry>> json_column_shape(std::string_view field_id, const std::vector<RecordRow>& rows);

}  // namespace korvell::storage
