#include "platform/unicode/utf8.hpp"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace korvell::platform::unicode {

Scalar decode_at(std::string_view text, std::size_t offset) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int64_t i = static_cast<std::int64_t>(offset);
  const std::int64_t length = static_cast<std::int64_t>(text.size());
  UChar32 c = 0;
  U8_NEXT(bytes, i, length, c);
  Scalar out;
  out.offset = offset;
  out.length = static_cast<std::size_t>(i) - offset;
  out.valid = c >= 0;
  out.value = c >= 0 ? static_cast<char32_t>(c) : kReplacementCharacter;
  return out;
}

bool is_valid_utf8(std::string_view text) { return validate_utf8(text).has_value(); }

std::expected<void, Utf8Error> validate_utf8(std::string_view text) {
  for (const Scalar& s : Utf8Scalars(text)) {
    if (!s.valid) {
      return std::unexpected(Utf8Error{s.offset, fmt::format("invalid UTF-8 at byte {}", s.offset)});
    }
  }
  return {};
}

std::expected<std::u32string, Utf8Error> decode_utf8(std::string_view text, InvalidUtf8 mode) {
  std::u32string out;
  out.reserve(text.size());
  for (const Scalar& s : Utf8Scalars(text)) {
    if (!s.valid && mode == InvalidUtf8::report) {
      return std::unexpected(Utf8Error{s.offset, fmt::format("invalid UTF-8 at byte {}", s.offset)});
    }
    out.push_back(s.value);
  }
  return out;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const Scalar& s : Utf8Scalars(text)) {
    if (s.valid) {
      out.append(text.substr(s.offset, s.length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t scalar) {
  // Surrogates and values past U+10FFFF are not scalars; write U+FFFD.
  if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = kReplacementCharacter;
  std::uint8_t buf[U8_MAX_LENGTH];
  std::int32_t n = 0;
  // The buffer always fits one scalar, so the append cannot fail.
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(scalar));
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string encode_utf8(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (char32_t c : scalars) append_utf8(out, c);
  return out;
}

}  // namespace korvell::platform::unicode
