#include "formula/field_names.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "formula/char_class.hpp"
#include "formula/parser.hpp"
#include "formula/stacked_steps.hpp"
#include "formula/token.hpp"
#include "model/field_semantics/matcher.hpp"
#include "model/unicode_text.hpp"

namespace korvell::formula {
namespace {

constexpr std::size_t kMaxSuggestions = 3;
constexpr std::size_t kMaxCandidateLabels = 50;

// Labels close to the text by key: within half the longer key's length in
// edits, or one key containing or starting the other.
std::vector<std::string> key_suggestions(std::string_view text, std::span<const model::FieldDef> fields) {
  const std::string key = model::normalize_match_key(text);
  if (key.empty()) return {};
  struct Candidate {
    std::size_t distance;
    std::string label;
  };
  std::vector<Candidate> candidates;
  for (const auto& field : fields) {
    const std::string label_key = model::normalize_match_key(field.label);
    const std::size_t distance = model::edit_distance(key, label_key);
    const std::size_t longer = std::max(key.size(), label_key.size());
    if (2 * distance <= longer || label_key.find(key) != std::string::npos ||
        (!label_key.empty() && key.starts_with(label_key))) {
      candidates.push_back({distance, field.label});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.label < b.label;
  });
  std::vector<std::string> out;
  for (const auto& c : candidates) {
    if (!out.empty() && out.back() == c.label) continue;
    out.push_back(c.label);
    if (out.size() == kMaxSuggestions) break;
  }
  return out;
}

}  // namespace

std::expected<const model::FieldDef*, std::string> resolve_formula_field_name(std::span<const model::FieldDef> fields,
                                                                              std::string_view written) {
  for (const auto& field : fields) {
    if (field.id == written) return &field;
  }
  const std::string_view trimmed = model::trim_unicode(written);
  for (const auto& field : fields) {
    if (field.label == trimmed) return &field;
  }
  const std::string lowered = model::unicode_lower(trimmed);
  const model::FieldDef* match = nullptr;
  for (const auto& field : fields) {
    if (model::unicode_lower(field.label) != lowered) continue;
    if (match != nullptr) {
      return std::unexpected(fmt::format("two fields are named \"{}\"; rename one or use the exact name", trimmed));
    }
    match = &field;
  }
  if (match != nullptr) return match;

  std::vector<model::FieldCandidate> candidates;
  for (const auto& field : fields) {
    candidates.push_back({field.id, field.label, model::match_field_semantic(field.label)});
  }
  const auto semantic = model::semantic_field_matches(trimmed, candidates);
  std::vector<std::string> suggestions;
  if (const auto* one = std::get_if<model::SemanticFieldMatches::Matched>(&semantic.result)) {
    suggestions.push_back(one->match.field_label);
  } else if (const auto* some = std::get_if<model::SemanticFieldMatches::Candidates>(&semantic.result)) {
    for (const auto& candidate : some->matches) suggestions.push_back(candidate.field_label);
  }
  if (suggestions.empty()) suggestions = key_suggestions(trimmed, fields);
  if (suggestions.empty()) return std::unexpected(fmt::format("no field is named \"{}\"", trimmed));
  std::string listed;
  for (const auto& s : suggestions) {
    if (!listed.empty()) listed += " or ";
    listed += "{" + s + "}";
  }
  return std::unexpected(fmt::format("no field is named \"{}\"; did you mean {}?", trimmed, listed));
}

model::ModelResult<std::string> resolve_field_by_name(std::span<const model::FieldDef> fields, std::string_view name) {
  auto found = resolve_formula_field_name(fields, name);
  if (found) return (*found)->id;
  model::ModelError::UnresolvedName unresolved;
  unresolved.name = std::string(name);
  for (std::size_t i = 0; i < fields.size() && i < kMaxCandidateLabels; ++i)
    unresolved.candidates.push_back(fields[i].label);
  return std::unexpected(model::ModelError(std::move(unresolved)));
}

model::ModelResult<std::vector<FieldRefSpan>> formula_field_ref_spans(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens) return std::unexpected(model::ModelError::invalid_formula(token_error_debug(tokens.error())));
  std::vector<FieldRefSpan> spans;
  for (const auto& token : *tokens) {
    if (token.kind != TokenKind::FieldRef) continue;
    const auto close = text.find('}', token.pos);
    spans.push_back({token.pos, close + 1, token.text});
  }
  return spans;
}

model::ModelResult<std::string> replace_formula_field_names(std::string_view text,
                                                            std::span<const model::FieldDef> fields) {
  auto spans = formula_field_ref_spans(text);
  if (!spans) return std::unexpected(spans.error());
  std::string out;
  std::uint64_t copied = 0;
  for (const auto& span : *spans) {
    auto field = resolve_formula_field_name(fields, span.text);
    if (!field) return std::unexpected(model::ModelError::invalid_formula(field.error()));
    out.append(text.substr(copied, span.start - copied));
    out += "{" + (*field)->id + "}";
    copied = span.end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string rewrite_if_empty_chains(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens) return std::string(text);
  const bool has_chain =
      std::any_of(tokens->begin(), tokens->end(), [](const FormulaToken& t) { return t.kind == TokenKind::IfEmpty; });
  if (!has_chain) return std::string(text);
  auto parsed = parse_expression_raw(text);
  if (!parsed || parsed->tokens_left) return std::string(text);

  // Keep only the outermost chains, in text order.
  auto& chains = parsed->chains;
  std::vector<std::vector<OperandSpan>> outer;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const auto start = chains[i].front().first;
    const auto end = chains[i].back().second;
    bool inside = false;
    for (std::size_t j = 0; j < chains.size() && !inside; ++j) {
      if (j == i) continue;
      const auto other_start = chains[j].front().first;
      const auto other_end = chains[j].back().second;
      const bool within = other_start <= start && end <= other_end;
      const bool same = other_start == start && other_end == end;
      inside = within && (!same || j < i);
    }
    if (!inside) outer.push_back(chains[i]);
  }
  std::sort(outer.begin(), outer.end(), [](const auto& a, const auto& b) { return a.front().first < b.front().first; });

  std::string out;
  std::uint64_t position = 0;
  for (const auto& chain : outer) {
    const auto start = chain.front().first;
    out.append(text.substr(position, start - position));
    std::vector<std::string> operands;
    for (const auto& [from, to] : chain) {
      operands.push_back(rewrite_if_empty_chains(model::trim_unicode(text.substr(from, to - from))));
    }
    while (operands.size() > 8) {
      std::string folded = first_nonblank_text(std::span<const std::string>(operands.data(), 8));
      operands.erase(operands.begin(), operands.begin() + 8);
      operands.insert(operands.begin(), std::move(folded));
    }
    out += first_nonblank_text(operands);
    const auto& last = chain.back();
    const std::string_view last_text = text.substr(last.first, last.second - last.first);
    position = last.first + model::trim_unicode_end(last_text).size();
  }
  out.append(text.substr(position));
  return out;
}

model::ModelResult<StoredFormula> resolve_formula_field_names(std::string_view typed,
                                                              std::span<const std::string> current_references,
                                                              std::span<const model::FieldDef> fields) {
  auto replaced = replace_formula_field_names(typed, fields);
  if (!replaced) return std::unexpected(replaced.error());
  StoredFormula out;
  out.expression = rewrite_if_empty_chains(*replaced);
  if (out.expression != typed) {
    if (auto expr = parse_formula(out.expression)) {
      const auto refs = formula_field_refs(*expr);
      out.referenced_field_ids.assign(refs.begin(), refs.end());
    }
  } else {
    out.referenced_field_ids.assign(current_references.begin(), current_references.end());
  }
  return out;
}

std::pair<std::string, std::optional<std::string>> split_fallback_formula(std::string_view text) {
  auto steps = first_nonblank_steps(text);
  if (!steps || steps->size() != 2) return {std::string(text), std::nullopt};
  std::string fallback = (*steps)[1];
  if (auto expr = parse_formula(fallback); expr && expr->is_text_literal()) fallback = expr->literal.as_text();
  return {(*steps)[0], std::move(fallback)};
}

}  // namespace korvell::formula
