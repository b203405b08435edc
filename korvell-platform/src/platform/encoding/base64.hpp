// Base64 text of bytes in the four forms the system meets: the standard and
// the URL-safe alphabet, each with or without '=' padding. Decoding is strict:
// characters outside the chosen alphabet, padding where the form has none (or
// missing where it needs it), impossible lengths and non-zero trailing bits
// are refused, so every text has exactly one byte string and back.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/encoding/bytes.hpp"
#include "platform/encoding/decode_error.hpp"

namespace korvell::platform::encoding {

enum class Base64 {
  standard,         // A-Z a-z 0-9 + /, padded
  standard_no_pad,  // A-Z a-z 0-9 + /, no padding
  url_safe,         // A-Z a-z 0-9 - _, padded
  url_safe_no_pad,  // A-Z a-z 0-9 - _, no padding
};

std::string base64_encode(ByteView bytes, Base64 form = Base64::standard);
std::expected<Bytes, DecodeError> base64_decode(std::string_view text, Base64 form = Base64::standard);

}  // namespace korvell::platform::encoding
