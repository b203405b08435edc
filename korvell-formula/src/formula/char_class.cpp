#include "formula/char_class.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

namespace korvell::formula {

DecodedText decode_utf8(std::string_view text) {
  DecodedText out;
  out.chars.reserve(text.size());
  out.offsets.reserve(text.size());
  out.byte_length = text.size();
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    out.chars.push_back(scalar.value);
    out.offsets.push_back(scalar.offset);
  }
  return out;
}

bool is_identifier_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return is_alphabetic(c);
}

bool is_identifier_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return is_alphabetic(c) || is_numeric(c);
}

std::string char_debug(char32_t c) {
  std::string out = "'";
  switch (c) {
    case '\'':
      out += "\\'";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case 0:
      out += "\\0";
      break;
    default:
      if (c == ' ' || u_isgraph(static_cast<UChar32>(c))) {
        append_utf8(out, c);
      } else {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
      }
  }
  out += "'";
  return out;
}

}  // namespace korvell::formula
