// Matching wanted columns to the paths of a JSON source's shape: candidates
// whose last segments name the wanted column, scored and ordered, and column
// suggestions for every scalar path. Both rest on the record model's
// semantic field kinds (codes 0 to 19, 20 for none) and their aliases.
//
// Candidate order: depth class (0 one segment, 1 inside the first element of
// an "experiences" list, 2 any other), scalars before containers, fewer
// segments, lower score, then the concrete path. Scores: 0 an exact name,
// j + 1 the j-th alias of the wanted kind, j + 33 an alias of a related kind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/json_sources/json_sources.hpp"

namespace korvell::connector_kit {

inline constexpr std::uint8_t kNoSemanticKind = 20;

struct JsonPathCandidate {
  std::uint8_t depth_class = 2;
  bool container = false;
  std::uint64_t segment_count = 0;
  std::uint64_t score = 0;
  std::string path;  // concrete: every "/*" as "/0"
  bool operator==(const JsonPathCandidate&) const = default;
};

struct JsonPathSuggestion {
  std::string path;
  std::string label;  // the shape path's named segments joined with spaces
  std::uint8_t kind = kNoSemanticKind;
  bool operator==(const JsonPathSuggestion&) const = default;
};

// The wanted column: its normalised name and its semantic kind (20 for none).
struct PathMatchTarget {
  std::string name;
  std::uint8_t kind = kNoSemanticKind;
};

// The target of a wanted column's label: the kind whose aliases hold the
// normalised name, else the label's matched kind.
PathMatchTarget path_match_target(std::string_view label);

// Matched and the score, or none.
std::optional<std::uint64_t> semantic_key_score(const PathMatchTarget& target, std::string_view key);

std::vector<JsonPathCandidate> match_json_path_candidates(std::span<const JsonShapeEntry> entries,
                                                          const PathMatchTarget& target);
void sort_path_candidates(std::vector<JsonPathCandidate>& candidates);
std::vector<JsonPathSuggestion> suggest_json_path_columns(std::span<const JsonShapeEntry> entries);

}  // namespace korvell::connector_kit
