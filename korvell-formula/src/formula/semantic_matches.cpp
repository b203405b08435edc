#include "formula/semantic_matches.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace korvell::formula {
namespace {

using S = FieldSemantic;

constexpr double kSameName = 1.0;
constexpr double kSameKind = 0.85;
constexpr double kRelatedKinds = 0.72;
constexpr double kSplitKinds = 0.6;
constexpr double kWordWeight = 0.7;
constexpr double kPartOfPhrase = 0.4;
constexpr double kBonus = 0.05;
constexpr double kCeiling = 0.99;
constexpr double kMinScore = 0.35;
constexpr double kConfident = 0.6;
constexpr double kLead = 0.15;
constexpr std::size_t kMaxCandidates = 3;

bool related(S k, S f) {
  return (k == S::Domain && f == S::Website) || (k == S::Website && f == S::Domain) ||
         (k == S::LinkedIn && f == S::CompanyLinkedIn) || (k == S::CompanyLinkedIn && f == S::LinkedIn) ||
         (k == S::JobTitle && f == S::Seniority);
}

bool split(S k, S f) {
  return (k == S::FullName && (f == S::FirstName || f == S::LastName)) ||
         (k == S::Location && (f == S::City || f == S::State || f == S::Country));
}

bool is_bonus_word(const std::string& w) {
  return w == "work" || w == "person" || w == "company" || w == "personal" || w == "business";
}

double two_decimals(double v) { return std::round(v * 100.0) / 100.0; }

std::optional<FieldMatch> score_field(std::string_view name, const std::string& q,
                                      const std::vector<std::string>& name_words, const FieldCandidate& field) {
  if (q.empty()) return std::nullopt;
  FieldMatch match{field.field_id, field.label, {}, 0};
  if (q == normalize_match_key(field.label) || q == normalize_match_key(field.field_id)) {
    match.reason = "same name";
    match.score = kSameName;
    return match;
  }
  double score = 0;
  std::string reason;
  const auto k = match_field_semantic(name);
  if (k && field.kind) {
    if (*k == *field.kind || related(*k, *field.kind)) {
      score = *k == *field.kind ? kSameKind : kRelatedKinds;
      reason = fmt::format("\"{}\" means {}; this field holds {}", name, field_semantic_label(*k),
                           field_semantic_label(*field.kind));
    } else if (split(*k, *field.kind)) {
      score = kSplitKinds;
      reason = fmt::format("{} is split into parts; this field holds the {}", field_semantic_label(*k),
                           field_semantic_label(*field.kind));
    }
  }
  const auto label_words = split_name_words(field.label);
  std::size_t shared = 0;
  if (!name_words.empty() && !label_words.empty()) {
    std::vector<std::string> shared_words;
    for (const auto& w : name_words) {
      if (std::find(label_words.begin(), label_words.end(), w) != label_words.end()) {
        ++shared;
        shared_words.push_back(w);
      }
    }
    if (shared > 0) {
      const double word_score = kWordWeight * static_cast<double>(shared) /
                                static_cast<double>(name_words.size() + label_words.size() - shared);
      if (word_score > score) {
        score = word_score;
        std::string listed;
        for (const auto& w : shared_words) {
          if (!listed.empty()) listed += ", ";
          listed += "\"" + w + "\"";
        }
        reason = fmt::format("shares the word{} {}", shared > 1 ? "s" : "", listed);
      }
    }
  }
  if (shared == 0 && label_words.size() == 1) {
    const std::string label_key = normalize_match_key(field.label);
    if (q.find(label_key) != std::string::npos && field.label.size() >= 4 && score < kPartOfPhrase) {
      score = kPartOfPhrase;
      reason = "name is part of the phrase";
    }
  }
  double bonus = 0;
  if (!name_words.empty() && !label_words.empty()) {
    for (const auto& w : name_words) {
      if (is_bonus_word(w) && std::find(label_words.begin(), label_words.end(), w) != label_words.end()) {
        bonus = kBonus;
        break;
      }
    }
  }
  if (score <= 0) return std::nullopt;
  score = two_decimals(std::min(score + bonus, kCeiling));
  if (score < kMinScore) return std::nullopt;
  match.score = score;
  match.reason = std::move(reason);
  return match;
}

}  // namespace

std::string_view field_semantic_label(FieldSemantic kind) {
  static constexpr std::array<std::string_view, 20> kLabels = {
      "first name", "last name", "person name", "email",      "phone",     "company name", "domain",
      "url",        "linkedin url", "company linkedin url", "job title", "seniority",    "department",
      "industry",   "headcount", "city",        "state",      "country",   "location",     "zip"};
  return kLabels[static_cast<std::size_t>(kind)];
}

SemanticFieldMatches semantic_field_matches(std::string_view name, std::span<const FieldCandidate> candidates) {
  const std::string q = normalize_match_key(name);
  const auto name_words = split_name_words(name);
  std::vector<FieldMatch> kept;
  for (const auto& candidate : candidates) {
    if (auto match = score_field(name, q, name_words, candidate)) kept.push_back(std::move(*match));
  }
  SemanticFieldMatches out;
  if (kept.empty()) return out;
  std::stable_sort(kept.begin(), kept.end(), [](const FieldMatch& a, const FieldMatch& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.field_label.size() != b.field_label.size()) return a.field_label.size() < b.field_label.size();
    return a.field_id < b.field_id;
  });
  const bool confident = kept[0].score >= kConfident &&
                         (kept.size() == 1 || kept[0].score - kept[1].score >= kLead - 1e-9);
  if (confident) {
    out.kind = SemanticFieldMatches::Kind::Matched;
    out.matches.push_back(std::move(kept[0]));
    return out;
  }
  out.kind = SemanticFieldMatches::Kind::Candidates;
  if (kept.size() > kMaxCandidates) kept.resize(kMaxCandidates);
  out.matches = std::move(kept);
  return out;
}

}  // namespace korvell::formula
