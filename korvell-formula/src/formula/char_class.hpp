// Character classes of the formula language, over Unicode code points. The
// tokenizer and the colouring scanner read text as code points with the byte
// offset of each, so positions in messages are byte offsets of the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::formula {

struct DecodedText {
  std::vector<char32_t> chars;
  std::vector<std::uint64_t> offsets;  // byte offset of each character
  std::uint64_t byte_length = 0;
};

// Invalid UTF-8 bytes decode one by one as U+FFFD, so they surface as
// unexpected characters rather than being skipped.
DecodedText decode_utf8(std::string_view text);

using platform::unicode::is_alphabetic;
// Decimal digits, letter numbers and other numbers (Nd, Nl, No).
using platform::unicode::is_numeric;
bool is_identifier_start(char32_t c);
bool is_identifier_continue(char32_t c);

// Debug form of a character as a quoted literal: 'a', '\'', '\\', '\u{a0}'.
std::string char_debug(char32_t c);
using platform::unicode::append_utf8;

}  // namespace korvell::formula
