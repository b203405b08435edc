// The field of a table that best fits a name asked for, scored by what the
// name and each field's label say (same name, the semantic kinds they name,
// shared words), with a short reason a user can read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/semantic/field_semantic.hpp"

namespace korvell::formula {

// "first name", "last name", "person name", "email", ... as reasons name a kind.
std::string_view field_semantic_label(FieldSemantic kind);

struct FieldCandidate {
  std::string field_id;
  std::string label;
  std::optional<FieldSemantic> kind;
};

struct FieldMatch {
  std::string field_id;
  std::string field_label;
  std::string reason;
  double score = 0;  // 0.35 to 1, two decimals
  bool operator==(const FieldMatch&) const = default;
};

struct SemanticFieldMatches {
  enum class Kind : std::uint8_t { Matched, Candidates, NoMatch };
  Kind kind = Kind::NoMatch;
  std::vector<FieldMatch> matches;  // one when Matched, one to three Candidates, best first
};

SemanticFieldMatches semantic_field_matches(std::string_view name, std::span<const FieldCandidate> candidates);

}  // namespace korvell::formula
