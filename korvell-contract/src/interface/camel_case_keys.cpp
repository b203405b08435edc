#include "interface/camel_case_keys.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvell::contract {

namespace json = platform::json;

namespace {

// Byte length of the UTF-8 sequence that starts with `lead`; a stray byte
// counts as one so that it is copied through unchanged.
std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Full upper-case mapping of one character (locale-independent).
std::string upper_case(std::string_view character) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(character.data(),
                                                                          static_cast<int32_t>(character.size())));
  text.toUpper(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string camel_case_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  bool marked = false;
  std::size_t i = 0;
  while (i < key.size()) {
    if (key[i] == '_') {
      marked = true;
      ++i;
      continue;
    }
    std::size_t length = utf8_sequence_length(static_cast<unsigned char>(key[i]));
    if (i + length > key.size()) length = key.size() - i;
    const std::string_view character = key.substr(i, length);
    if (marked && static_cast<unsigned char>(character[0]) < 0x80) {
      out.push_back(character[0] >= 'a' && character[0] <= 'z' ? static_cast<char>(character[0] - 'a' + 'A')
                                                                 : character[0]);
    } else if (marked) {
      out += upper_case(character);
    } else {
      out += character;
    }
    marked = false;
    i += length;
  }
  return out;
}

void camel_case_keys(json::Value& value) {
  if (value.is_array()) {
    for (json::Value& item : value.as_array()) camel_case_keys(item);
    return;
  }
  if (!value.is_object()) return;
  json::Object converted;
  for (auto& [name, member] : value.as_object()) {
    camel_case_keys(member);
    converted.set(camel_case_key(name), std::move(member));
  }
  value = json::Value(std::move(converted));
}

}  // namespace korvell::contract
