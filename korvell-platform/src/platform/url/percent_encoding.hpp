// Percent-encoding of URL components. Every set holds the C0 controls and all
// bytes above 0x7E, so UTF-8 text is encoded byte by byte; the larger sets add
// the characters that would otherwise end or confuse their component.
#pragma once

#include <string>
#include <string_view>

namespace korvell::platform::url {

enum class EncodeSet {
  C0Control,     // controls and non-ASCII
  Fragment,      // + space " < > `
  Query,         // + space " # < >
  SpecialQuery,  // query + '
  Path,          // query + ? ^ ` { }
  Userinfo,      // path + / : ; = @ [ \ ] |
  Component,     // userinfo + $ % & + ,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends text to out, writing each byte of the set as "%XX" (upper-case hex).
void percent_encode_to(std::string& out, std::string_view text, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// Replaces every "%XX" with its byte; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace korvell::platform::url
