// The character rules of HTTP header names and values (RFC 7230), shared by
// the transport, the credential placement and the response header reader.
#pragma once

#include <string_view>

namespace korvell::connector_kit {

// ASCII letters, digits and ! # $ % & ' * + - . ^ _ ` | ~.
bool is_header_token_char(char c);
// One or more token characters.
bool is_header_token(std::string_view name);

// What the transport sends as a header value: no control byte but horizontal
// tab, so CR and LF can never end a header line early; bytes above 0x7F
// (obsolete text) pass.
bool is_sendable_header_value(std::string_view value);

// Printable ASCII (0x20 to 0x7E) and horizontal tab only: the response header
// values that are kept.
bool is_visible_ascii_header_value(std::string_view value);

}  // namespace korvell::connector_kit
