#include "connector_kit/json_sources/json_path_matching.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "formula/semantic/semantic_kinds.hpp"
#include "model/field_semantics/mod.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

using model::FieldSemantic;

constexpr std::uint64_t kRelatedScoreOffset = 33;
constexpr std::uint8_t kSemanticKindCount = 20;

std::uint8_t code(FieldSemantic kind) { return static_cast<std::uint8_t>(kind); }

// The kinds whose aliases also count for a wanted kind.
bool is_related(std::uint8_t wanted, std::uint8_t alias_kind) {
  using S = FieldSemantic;
  const auto is = [&](S w, std::initializer_list<S> accepted) {
    return wanted == code(w) && std::ranges::any_of(accepted, [&](S a) { return code(a) == alias_kind; });
  };
  return is(S::PersonName, {S::FirstName, S::LastName}) || is(S::Domain, {S::Url}) || is(S::Url, {S::Domain}) ||
         is(S::LinkedinUrl, {S::CompanyLinkedinUrl}) || is(S::CompanyLinkedinUrl, {S::LinkedinUrl}) ||
         is(S::JobTitle, {S::Seniority}) || is(S::Location, {S::City, S::State, S::Country});
}

// The first alias equal to the key: (kind, position).
std::optional<std::pair<std::uint8_t, std::uint64_t>> find_alias(std::string_view key) {
  for (std::uint8_t kind = 0; kind < kSemanticKindCount; ++kind) {
    const auto aliases = model::field_semantic_aliases(static_cast<FieldSemantic>(kind));
    for (std::size_t j = 0; j < aliases.size(); ++j) {
      if (aliases[j] == key) return std::make_pair(kind, static_cast<std::uint64_t>(j));
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> out;
  const std::size_t first = path.find('/');
  if (first == std::string_view::npos) return out;
  std::string_view rest = path.substr(first + 1);
  while (true) {
    const std::size_t slash = rest.find('/');
    out.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return out;
}

std::string concrete_path(std::string_view shape_path) {
  std::string out;
  const auto segments = path_segments(shape_path);
  for (auto segment : segments) out += "/" + std::string(segment == "*" ? "0" : segment);
  return out;
}

bool is_container(const JsonShapeEntry& entry) { return entry.type == "array" || entry.type == "object"; }

}  // namespace

PathMatchTarget path_match_target(std::string_view label) {
  PathMatchTarget target{model::normalize_match_key(label), kNoSemanticKind};
  if (auto alias = find_alias(target.name)) {
    target.kind = alias->first;
  } else if (auto kind = model::match_field_semantic(label)) {
    target.kind = code(*kind);
  }
  return target;
}

std::optional<std::uint64_t> semantic_key_score(const PathMatchTarget& target, std::string_view key) {
  if (key == target.name) return 0;
  const auto alias = find_alias(key);
  if (!alias || target.kind == kNoSemanticKind) return std::nullopt;
  if (alias->first == target.kind) return alias->second + 1;
  if (is_related(target.kind, alias->first)) return alias->second + kRelatedScoreOffset;
  return std::nullopt;
}

std::vector<JsonPathCandidate> match_json_path_candidates(std::span<const JsonShapeEntry> entries,
                                                          const PathMatchTarget& target) {
  std::vector<JsonPathCandidate> out;
  for (const auto& entry : entries) {
    const auto segments = path_segments(entry.path);
    std::vector<std::string_view> names;
    for (auto segment : segments) {
      if (segment != "*") names.push_back(segment);
    }
    if (names.empty()) continue;
    const std::string last = model::normalize_match_key(names.back());
    std::optional<std::uint64_t> score = semantic_key_score(target, last);
    if (names.size() >= 2) {
      const std::string pair = model::normalize_match_key(names[names.size() - 2]) + last;
      if (auto pair_score = semantic_key_score(target, pair))
        score = score ? std::min(*score, *pair_score) : *pair_score;
    }
    if (!score) continue;
    JsonPathCandidate candidate;
    candidate.depth_class = segments.size() == 1                                                         ? 0
                            : segments.size() >= 2 && segments[0] == "experiences" && segments[1] == "*" ? 1
                                                                                                         : 2;
    candidate.container = is_container(entry);
    candidate.segment_count = segments.size();
    candidate.score = *score;
    candidate.path = concrete_path(entry.path);
    out.push_back(std::move(candidate));
  }
  return out;
}

void sort_path_candidates(std::vector<JsonPathCandidate>& candidates) {
  std::ranges::stable_sort(candidates, [](const JsonPathCandidate& a, const JsonPathCandidate& b) {
    return std::tie(a.depth_class, a.container, a.segment_count, a.score, a.path) <
           std::tie(b.depth_class, b.container, b.segment_count, b.score, b.path);
  });
}

std::vector<JsonPathSuggestion> suggest_json_path_columns(std::span<const JsonShapeEntry> entries) {
  std::vector<JsonPathSuggestion> out;
  for (const auto& entry : entries) {
    if (is_container(entry)) continue;
    JsonPathSuggestion suggestion;
    suggestion.path = concrete_path(entry.path);
    for (auto segment : path_segments(entry.path)) {
      if (segment.empty() || segment == "*") continue;
      if (!suggestion.label.empty()) suggestion.label += ' ';
      suggestion.label += segment;
    }
    const std::string_view example = entry.example ? platform::unicode::trim(*entry.example) : std::string_view();
    if (!example.empty()) {
      std::map<std::uint8_t, std::size_t> counts;
      for (auto kind : formula::value_semantic_kinds(example)) ++counts[code(kind)];
      std::size_t best = 0;
      for (const auto& [kind, count] : counts) {
        if (count > best) {
          best = count;
          suggestion.kind = kind;
        }
      }
    }
    if (suggestion.kind == kNoSemanticKind) {
      if (auto kind = model::match_field_semantic(suggestion.label)) suggestion.kind = code(*kind);
    }
    out.push_back(std::move(suggestion));
  }
  return out;
}

}  // namespace korvell::connector_kit
