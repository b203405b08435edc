// The full-text terms of a memory search: every word of letters and digits
// in the agent's text becomes one FTS5 string, the word between double
// quotes, at most 8 of them in text order. Nothing else of the text reaches
// the MATCH expression, so punctuation, column filters and the operator
// words (OR, AND, NOT, NEAR) are never read as query syntax.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvell::storage {

inline constexpr std::size_t kMaxMemoryMatchTerms = 8;

// Letters and digits: ASCII letters and digits, and beyond ASCII the
// Alphabetic property or a Number category (Nd, Nl, No).
bool is_memory_word_character(char32_t c);
std::vector<std::string> memory_match_terms(std::string_view text);
// The terms joined with " OR "; empty when there is no term.
std::string memory_match_expression(std::string_view text);

}  // namespace korvell::storage
