// Replacing every match of a find pattern in one text. With expansion on, the
// replacement refers to groups: "$n", "$name" (the longest run of letters,
// digits and "_"), "${name}", and "$$" for one dollar sign; a missing or
// unmatched group inserts nothing, and a "$" that starts no reference stays.
// Matches are leftmost and non-overlapping; an empty match right after a
// non-empty one is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace korvell::storage {

// None when the pattern matches nowhere.
std::optional<std::string> replace_all_matches(const re2::RE2& pattern, std::string_view text,
                                               std::string_view replacement, bool expand);

}  // namespace korvell::storage
