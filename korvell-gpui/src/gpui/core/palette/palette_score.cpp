#include "gpui/core/palette/palette_score.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace korvell::gpui {

namespace {

bool is_white(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}
bool is_white_or_dash(char32_t c) { return c == U'-' || is_white(c); }
bool is_gap(char32_t c) {
  switch (c) {
    case U'"':
    case U'#':
    case U'&':
    case U'(':
    case U'+':
    case U'.':
    case U'/':
    case U'@':
    case U'[':
    case U'\\':
    case U'_':
    case U'{':
      return true;
    default:
      return false;
  }
}
bool is_alnum(char32_t c) {
  if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  const auto u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) != 0 || u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::u32string trim(std::u32string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_white(s[b])) ++b;
  while (e > b && is_white(s[e - 1])) --e;
  return std::u32string(s.substr(b, e - b));
}

std::u32string full_lower(std::u32string_view s) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(s.data()), static_cast<int32_t>(s.size()));
  u.toLower(icu::Locale::getRoot());
  std::u32string out(static_cast<std::size_t>(u.countChar32()), U'\0');
  UErrorCode status = U_ZERO_ERROR;
  u.toUTF32(reinterpret_cast<UChar32*>(out.data()), static_cast<int32_t>(out.size()), status);
  return out;
}

double power(double base, std::size_t n) {
  double r = 1.0;
  for (std::size_t i = 0; i < n; ++i) r *= base;
  return r;
}

// The memo of one scoring: a flat table keyed by the position pair. A cell
// belongs to the current scoring when its stamp is the current generation,
// so starting a new scoring clears nothing.
struct Memo {
  std::vector<double> values;
  std::vector<std::uint32_t> stamps;
  std::uint32_t generation = 0;

  void start(std::size_t cells) {
    if (stamps.size() < cells) {
      stamps.resize(cells, 0);
      values.resize(cells);
    }
    if (++generation == 0) {
      std::fill(stamps.begin(), stamps.end(), 0);
      generation = 1;
    }
  }
};

// The recursion of the fuzzy score over (haystack position, query position).
struct Scorer {
  std::u32string_view H, Q, h, q;
  Memo& memo;

  double at(std::size_t i, std::size_t j) {
    if (j == Q.size()) return i == H.size() ? 1.0 : 0.99;
    const std::size_t key = i * (Q.size() + 1) + j;
    if (memo.stamps[key] == memo.generation) return memo.values[key];
    double best = 0.0;
    const char32_t c = q[j];
    for (std::size_t k = i; k < H.size(); ++k) {
      if (h[k] != c) continue;
      double s = at(k + 1, j + 1);
      if (s > best) {
        if (k != i) {
          const char32_t p = H[k - 1];
          if (is_gap(p)) {
            s *= 0.8;
            if (i > 0) {
              std::size_t n = 0;
              for (std::size_t x = i; x + 1 < k; ++x) n += is_gap(H[x]) ? 1 : 0;
              s *= power(0.999, n);
            }
          } else if (is_white_or_dash(p)) {
            s *= 0.9;
            if (i > 0) {
              std::size_t n = 0;
              for (std::size_t x = i; x < std::max(i, k - 1); ++x) n += is_white_or_dash(H[x]) ? 1 : 0;
              s *= power(0.999, n);
            }
          } else {
            s *= 0.17;
            if (i > 0) s *= power(0.999, k - i);
          }
        }
        if (H[k] != Q[j]) s *= 0.9999;
      }
      const bool has_next = j + 1 < q.size();
      const bool has_before = k > 0;
      const bool before_is_next = has_before && has_next && h[k - 1] == q[j + 1];
      const bool next_is_c = has_next && q[j + 1] == c;
      const bool before_is_c = has_before && h[k - 1] == c;
      if ((has_before && s < 0.1 && before_is_next) || (next_is_c && !before_is_c)) {
        const double t = at(k + 1, j + 2) * 0.1;
        if (t > s) s = t;
      }
      best = std::max(best, s);
    }
    memo.stamps[key] = memo.generation;
    memo.values[key] = best;
    return best;
  }
};

double section_threshold(PaletteSection section) {
  if (section == PaletteSection::Recent) return std::numeric_limits<double>::infinity();
  if (section == PaletteSection::Integrations) return 0.5;
  return 0.0;
}

}  // namespace

std::u32string to_u32(std::string_view utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::u32string out(static_cast<std::size_t>(u.countChar32()), U'\0');
  UErrorCode status = U_ZERO_ERROR;
  u.toUTF32(reinterpret_cast<UChar32*>(out.data()), static_cast<int32_t>(out.size()), status);
  return out;
}

std::u32string scoring_text(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c >= U'A' && c <= U'Z') {
      c = c - U'A' + U'a';
    } else if (c >= 192) {
      // The first character of the full lower-case mapping.
      const std::u32string lowered = full_lower(std::u32string_view(&c, 1));
      if (!lowered.empty()) c = lowered.front();
    }
    if (is_white_or_dash(c)) c = U' ';
    out.push_back(c);
  }
  return out;
}

PreparedEntry prepare_palette_entry(const PaletteEntry& entry) {
  std::string hay = entry.title + " ";
  for (std::size_t i = 0; i < entry.keywords.size(); ++i) {
    if (i > 0) hay += " ";
    hay += entry.keywords[i];
  }
  PreparedEntry p;
  p.title_lower = full_lower(to_u32(entry.title));
  p.hay = trim(to_u32(hay));
  p.hay_form = scoring_text(p.hay);
  p.hay_lower = full_lower(p.hay);
  return p;
}

PreparedQuery prepare_palette_query(std::string_view query) {
  PreparedQuery p;
  p.empty = query.empty();
  p.raw = to_u32(query);
  p.raw_form = scoring_text(p.raw);
  p.trimmed_lower = full_lower(trim(p.raw));
  return p;
}

double palette_score(std::u32string_view hay, std::u32string_view query, std::u32string_view hay_form,
                     std::u32string_view query_form) {
  if (query.empty()) return hay.empty() ? 1.0 : 0.99;
  // Without the query's first character nothing can match.
  if (hay_form.find(query_form.front()) == std::u32string_view::npos) return 0.0;
  thread_local Memo memo;
  memo.start((hay.size() + 1) * (query.size() + 1));
  Scorer scorer{hay, query, hay_form, query_form, memo};
  return scorer.at(0, 0);
}

double palette_total(const PreparedEntry& entry, const PreparedQuery& query) {
  double base = 0.0;
  const std::u32string& needle = query.trimmed_lower;
  if (!needle.empty()) {
    if (entry.title_lower == needle) {
      base = 3.0;
    } else {
      for (std::size_t at = entry.hay_lower.find(needle); at != std::u32string::npos;
           at = entry.hay_lower.find(needle, at + 1)) {
        const double bonus = at == 0 || !is_alnum(entry.hay_lower[at - 1]) ? 2.0 : 1.0;
        base = std::max(base, bonus);
        if (base == 2.0) break;
      }
    }
  }
  return base + palette_score(entry.hay, query.raw, entry.hay_form, query.raw_form);
}

std::vector<RankedGroup> rank_palette_rows(const std::vector<const PaletteEntry*>& entries,
                                           const std::vector<const PreparedEntry*>& prepared, std::string_view query) {
  struct Scored {
    double total;
    std::uint32_t row;
  };
  std::array<std::vector<Scored>, kPaletteSectionCount> buckets;
  if (query.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      buckets[static_cast<std::size_t>(entries[i]->section)].push_back({1.0, static_cast<std::uint32_t>(i)});
    }
  } else {
    const PreparedQuery q = prepare_palette_query(query);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const double total = palette_total(*prepared[i], q);
      if (total > section_threshold(entries[i]->section)) {
        buckets[static_cast<std::size_t>(entries[i]->section)].push_back({total, static_cast<std::uint32_t>(i)});
      }
    }
  }
  std::vector<std::pair<double, std::size_t>> order;  // best total, section
  for (std::size_t s = 0; s < buckets.size(); ++s) {
    auto& bucket = buckets[s];
    if (bucket.empty()) continue;
    std::stable_sort(bucket.begin(), bucket.end(),
                     [](const Scored& a, const Scored& b) { return std::strong_order(a.total, b.total) > 0; });
    order.emplace_back(bucket.front().total, s);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) > 0; });
  std::vector<RankedGroup> groups;
  groups.reserve(order.size());
  for (const auto& [best, s] : order) {
    RankedGroup g{static_cast<PaletteSection>(s), {}};
    g.rows.reserve(buckets[s].size());
    for (const auto& scored : buckets[s]) g.rows.push_back(scored.row);
    groups.push_back(std::move(g));
  }
  return groups;
}

std::vector<PaletteGroup> rank_palette_entries(const std::vector<PaletteEntry>& entries, std::string_view query) {
  std::vector<PreparedEntry> prepared;
  prepared.reserve(entries.size());
  for (const auto& e : entries) prepared.push_back(prepare_palette_entry(e));
  std::vector<const PaletteEntry*> ep;
  std::vector<const PreparedEntry*> pp;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ep.push_back(&entries[i]);
    pp.push_back(&prepared[i]);
  }
  std::vector<PaletteGroup> out;
  for (auto& g : rank_palette_rows(ep, pp, query)) {
    PaletteGroup group{g.section, {}};
    for (auto row : g.rows) group.entries.push_back(entries[row]);
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace korvell::gpui
