#include "platform/unicode/case_mapping.hpp"

#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/unicode/text_length.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::platform::unicode {
namespace {

// The root locale: "" (a null pointer would mean the process default locale).
constexpr const char* kRootLocale = "";

using CaseFunction = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Runs an ICU call that writes into a buffer twice when the first guess was too
// small, as ICU reports the needed size.
template <typename Char, typename Call>
std::vector<Char> with_buffer(std::size_t guess, Call call) {
  std::vector<Char> buf(guess + 1);
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = call(buf.data(), static_cast<int32_t>(buf.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    buf.assign(static_cast<std::size_t>(needed) + 1, Char{});
    status = U_ZERO_ERROR;
    needed = call(buf.data(), static_cast<int32_t>(buf.size()), &status);
  }
  // Remaining failures are allocation failures or texts beyond 2 GiB.
  if (U_FAILURE(status)) std::abort();
  buf.resize(static_cast<std::size_t>(needed));
  return buf;
}

std::string map_piece(std::string_view text, CaseFunction fn) {
  if (text.empty()) return {};
  std::vector<UChar> utf16 = with_buffer<UChar>(text.size(), [&](UChar* dest, int32_t cap, UErrorCode* st) {
    int32_t len = 0;
    u_strFromUTF8WithSub(dest, cap, &len, text.data(), static_cast<int32_t>(text.size()),
                         static_cast<UChar32>(kReplacementCharacter), nullptr, st);
    return len;
  });
  std::vector<UChar> mapped = with_buffer<UChar>(utf16.size(), [&](UChar* dest, int32_t cap, UErrorCode* st) {
    return fn(dest, cap, utf16.data(), static_cast<int32_t>(utf16.size()), kRootLocale, st);
  });
  std::vector<char> utf8 =
      with_buffer<char>(text.size() + text.size() / 2, [&](char* dest, int32_t cap, UErrorCode* st) {
        int32_t len = 0;
        u_strToUTF8(dest, cap, &len, mapped.data(), static_cast<int32_t>(mapped.size()), st);
        return len;
      });
  return std::string(utf8.begin(), utf8.end());
}

// ICU counts in int32_t, so very long texts are mapped in pieces cut on
// character boundaries (a final sigma exactly at a cut may map as medial).
constexpr std::size_t kPieceBytes = 64u << 20;

std::string map_case(std::string_view text, CaseFunction fn) {
  if (text.size() <= kPieceBytes) return map_piece(text, fn);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::string_view piece = truncate_bytes(text, kPieceBytes);
    out += map_piece(piece, fn);
    text.remove_prefix(piece.size());
  }
  return out;
}

}  // namespace

std::string to_lower(std::string_view text) { return map_case(text, &u_strToLower); }
std::string to_upper(std::string_view text) { return map_case(text, &u_strToUpper); }

}  // namespace korvell::platform::unicode
