// Finding the field of a table that best fits a name asked for (an input a
// provider method needs, a name an agent typed), with a score from 0.35 to 1
// and a short reason the user can read; and the edit distance by which near
// names are suggested.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/field_semantics/mod.hpp"

namespace korvell::model {

struct FieldCandidate {
  std::string field_id;
  std::string label;
  std::optional<FieldSemantic> semantic;  // worked out by the caller from the field
};

struct FieldMatch {
  std::string field_id;
  std::string field_label;
  std::string reason;
  double score = 0;  // 0.35 to 1, two decimals
  bool operator==(const FieldMatch&) const = default;
};

struct SemanticFieldMatches {
  struct Matched {
    FieldMatch match;
    bool operator==(const Matched&) const = default;
  };
  struct Candidates {
    std::vector<FieldMatch> matches;  // 1 to 3, best first
    bool operator==(const Candidates&) const = default;
  };
  struct NoMatch {
    bool operator==(const NoMatch&) const = default;
  };
  std::variant<Matched, Candidates, NoMatch> result;
  bool operator==(const SemanticFieldMatches&) const = default;
};

SemanticFieldMatches semantic_field_matches(std::string_view name, const std::vector<FieldCandidate>& fields);

// Levenshtein distance counted over Unicode scalar values.
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace korvell::model
