// Ranking palette rows against the typed text: an exact and substring test
// that rewards obvious hits plus a fuzzy score that rewards abbreviations
// ("ic" finds "Import CSV…"). Pure; the per-row texts are prepared once when
// rows are added (`PreparedEntry`), so a keystroke only scores.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gpui/core/palette/palette_entry.hpp"

namespace korvell::gpui {

// The texts of one row in the forms the ranking compares.
struct PreparedEntry {
  std::u32string title_lower;  // the title alone, untrimmed, lower-cased
  std::u32string hay;          // title, " ", keywords joined by " ", trimmed
  std::u32string hay_form;     // `scoring_text` of `hay`
  std::u32string hay_lower;    // full lower case of `hay`
};
PreparedEntry prepare_palette_entry(const PaletteEntry& entry);

// The query in the same forms; built once per keystroke.
struct PreparedQuery {
  bool empty = true;        // zero bytes
  std::u32string raw;       // untrimmed, for the fuzzy score
  std::u32string raw_form;  // `scoring_text` of `raw`
  std::u32string trimmed_lower;
};
PreparedQuery prepare_palette_query(std::string_view query);

std::u32string to_u32(std::string_view utf8);
// A-Z lowered; from U+00C0 on the first character of the lower-case
// mapping; white space and "-" become a space.
std::u32string scoring_text(std::u32string_view text);

// The fuzzy score in 0..1 of a haystack against a query (characters as
// written and their scoring forms), memoised per position pair.
double palette_score(std::u32string_view hay, std::u32string_view query, std::u32string_view hay_form,
                     std::u32string_view query_form);

// base (3 exact, 2 word-start substring, 1 inner substring, 0) + fuzzy.
double palette_total(const PreparedEntry& entry, const PreparedQuery& query);

// A ranked group as positions into the ranked input, so a keystroke over
// thousands of rows copies no row.
struct RankedGroup {
  PaletteSection section;
  std::vector<std::uint32_t> rows;
  bool operator==(const RankedGroup&) const = default;
};
// Groups of the entries that pass their section's threshold, ranked.
// `prepared` runs parallel to `entries`.
std::vector<RankedGroup> rank_palette_rows(const std::vector<const PaletteEntry*>& entries,
                                           const std::vector<const PreparedEntry*>& prepared, std::string_view query);
// The same, preparing the rows itself (tests and one-off callers).
std::vector<PaletteGroup> rank_palette_entries(const std::vector<PaletteEntry>& entries, std::string_view query);

}  // namespace korvell::gpui
