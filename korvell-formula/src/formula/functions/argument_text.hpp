// How function bodies read their arguments as text: the text form without
// copying a Text argument, Unicode-aware lower-casing with an ASCII fast path,
// character offsets, and the whole-number argument checks several functions
// share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "formula/function_api.hpp"

namespace korvell::formula {

// The text form of a value: a view of a Text's own text, or `scratch` filled
// with the text form of any other kind ("" for blank).
std::string_view text_form_view(const FormulaValue& value, std::string& scratch);

// The text form, moving the text out of a Text argument.
std::string take_text_form(FormulaValue& value);

// Full Unicode lower and upper case; ASCII-only texts skip the Unicode tables.
std::string lower_text(std::string_view text);
std::string upper_text(std::string_view text);
bool is_ascii(std::string_view text);

// Byte offset just after the first `chars` characters (the end when shorter).
std::size_t byte_offset_of_char(std::string_view text, std::size_t chars);

// A number argument that is a whole number from `low` to `high`; none for
// anything else (blank, other kinds, fractions, out of range, NaN).
std::optional<std::int64_t> whole_number_in(const FormulaValue& value, std::int64_t low, std::int64_t high);

// The count check of LEFT, RIGHT, MID, FIND and SEARCH.
inline constexpr std::string_view kWholeCharactersExpected = "a whole number of characters";
std::expected<std::size_t, FormulaEvalError> character_count_argument(std::string_view function,
                                                                      const FormulaValue& value);

}  // namespace korvell::formula
