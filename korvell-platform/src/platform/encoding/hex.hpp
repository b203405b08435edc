// Hexadecimal text of bytes: two lower-case digits per byte. Decoding accepts
// either case and refuses odd lengths and non-hex characters.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/encoding/bytes.hpp"
#include "platform/encoding/decode_error.hpp"

namespace korvell::platform::encoding {

std::string hex_encode(ByteView bytes);
std::expected<Bytes, DecodeError> hex_decode(std::string_view text);

}  // namespace korvell::platform::encoding
