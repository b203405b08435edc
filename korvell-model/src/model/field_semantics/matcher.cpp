#include "model/field_semantics/matcher.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/unicode/utf8.hpp"

namespace korvell::model {

namespace {

constexpr double kSameKindScore = 0.85;
constexpr double kRelatedKindScore = 0.72;
constexpr double kSplitKindScore = 0.6;
constexpr double kSharedWordWeight = 0.7;
constexpr double kPhraseScore = 0.4;
constexpr double kBonus = 0.05;
constexpr double kMaxScore = 0.99;
constexpr long kMinHundredths = 35;
constexpr long kMatchedHundredths = 60;
constexpr long kMatchedGapHundredths = 15;
constexpr std::size_t kMaxCandidates = 3;
constexpr std::array<std::string_view, 5> kBonusWords = {"work", "person", "company", "personal", "business"};

using S = FieldSemantic;

bool related(S k, S f) {
  return (k == S::Domain && f == S::Url) || (k == S::Url && f == S::Domain) ||
         (k == S::LinkedinUrl && f == S::CompanyLinkedinUrl) || (k == S::CompanyLinkedinUrl && f == S::LinkedinUrl) ||
         (k == S::JobTitle && f == S::Seniority);
}

bool split_parts(S k, S f) {
  return (k == S::PersonName && (f == S::FirstName || f == S::LastName)) ||
         (k == S::Location && (f == S::City || f == S::State || f == S::Country));
}

bool contains(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

long hundredths(double score) { return std::lround(score * 100); }

struct Query {
  std::string name;
  std::string key;
  std::vector<std::string> words;
  std::optional<FieldSemantic> kind;
};

std::optional<FieldMatch> score_field(const Query& q, const FieldCandidate& field) {
  if (q.key.empty()) return std::nullopt;
  FieldMatch match{field.field_id, field.label, "", 0};
  const auto label_key = normalize_match_key(field.label);
  if (q.key == label_key || q.key == normalize_match_key(field.field_id)) {
    match.reason = "same name";
    match.score = 1.0;
    return match;
  }
  double score = 0;
  if (q.kind && field.semantic) {
    const auto k = *q.kind;
    const auto f = *field.semantic;
    const auto kind_reason = "\"" + q.name + "\" means " + std::string(field_semantic_label(k)) +
                             "; this field holds " + std::string(field_semantic_label(f));
    if (k == f) {
      score = kSameKindScore;
      match.reason = kind_reason;
    } else if (related(k, f)) {
      score = kRelatedKindScore;
      match.reason = kind_reason;
    } else if (split_parts(k, f)) {
      score = kSplitKindScore;
      match.reason = std::string(field_semantic_label(k)) + " is split into parts; this field holds the " +
                     std::string(field_semantic_label(f));
    }
  }
  const auto label_words = split_name_words(field.label);
  std::size_t shared = 0;
  if (!q.words.empty() && !label_words.empty()) {
    std::vector<std::string> shared_words;
    for (const auto& w : q.words) {
      if (contains(label_words, w)) shared_words.push_back(w);
    }
    shared = shared_words.size();
    if (shared > 0) {
      const double word_score = kSharedWordWeight * static_cast<double>(shared) /
                                static_cast<double>(q.words.size() + label_words.size() - shared);
      if (word_score > score) {
        score = word_score;
        match.reason = shared > 1 ? "shares the words " : "shares the word ";
        for (std::size_t i = 0; i < shared_words.size(); ++i) {
          match.reason += (i ? ", \"" : "\"") + shared_words[i] + "\"";
        }
      }
    }
  }
  if (shared == 0 && label_words.size() == 1 && q.key.find(label_key) != std::string::npos && label_key.size() >= 4 &&
      score < kPhraseScore) {
    score = kPhraseScore;
    match.reason = "name is part of the phrase";
  }
  double bonus = 0;
  if (!q.words.empty() && !label_words.empty()) {
    for (const auto& w : q.words) {
      if (std::find(kBonusWords.begin(), kBonusWords.end(), w) != kBonusWords.end() && contains(label_words, w)) {
        bonus = kBonus;
        break;
      }
    }
  }
  if (score <= 0) return std::nullopt;
  score = std::min(score + bonus, kMaxScore);
  // Two decimals, halves away from zero.
  score = static_cast<double>(hundredths(score)) / 100.0;
  if (hundredths(score) < kMinHundredths) return std::nullopt;
  match.score = score;
  return match;
}

}  // namespace

SemanticFieldMatches semantic_field_matches(std::string_view name, const std::vector<FieldCandidate>& fields) {
  const Query q{std::string(name), normalize_match_key(name), split_name_words(name), match_field_semantic(name)};
  std::vector<FieldMatch> kept;
  for (const auto& field : fields) {
    if (auto match = score_field(q, field)) kept.push_back(std::move(*match));
  }
  if (kept.empty()) return {SemanticFieldMatches::NoMatch{}};
  std::stable_sort(kept.begin(), kept.end(), [](const FieldMatch& a, const FieldMatch& b) {
    if (hundredths(a.score) != hundredths(b.score)) return hundredths(a.score) > hundredths(b.score);
    if (a.field_label.size() != b.field_label.size()) return a.field_label.size() < b.field_label.size();
    return a.field_id < b.field_id;
  });
  const long best = hundredths(kept[0].score);
  if (kept.size() == 1) {
    if (best >= kMatchedHundredths) return {SemanticFieldMatches::Matched{std::move(kept[0])}};
    return {SemanticFieldMatches::Candidates{std::move(kept)}};
  }
  if (best >= kMatchedHundredths && best - hundredths(kept[1].score) >= kMatchedGapHundredths) {
    return {SemanticFieldMatches::Matched{std::move(kept[0])}};
  }
  if (kept.size() > kMaxCandidates) kept.resize(kMaxCandidates);
  return {SemanticFieldMatches::Candidates{std::move(kept)}};
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
  auto scalars = [](std::string_view text) {
    std::u32string out;
    for (const auto& s : platform::unicode::Utf8Scalars(text)) out.push_back(s.value);
    return out;
  };
  const auto x = scalars(a);
  const auto y = scalars(b);
  std::vector<std::size_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

}  // namespace korvell::model
