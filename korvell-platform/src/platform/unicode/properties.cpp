#include "platform/unicode/properties.hpp"

#include <unicode/uchar.h>

namespace korvell::platform::unicode {
namespace {

UChar32 cp(char32_t c) { return static_cast<UChar32>(c); }

}  // namespace

bool is_white_space(char32_t c) { return u_isUWhiteSpace(cp(c)); }
bool is_alphabetic(char32_t c) { return u_isUAlphabetic(cp(c)); }

bool is_numeric(char32_t c) {
  switch (u_charType(cp(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_uppercase(char32_t c) { return u_isUUppercase(cp(c)); }
bool is_lowercase(char32_t c) { return u_isULowercase(cp(c)); }

}  // namespace korvell::platform::unicode
