#include "formula/highlight.hpp"

#include <charconv>

#include "formula/catalogue.hpp"
#include "formula/char_class.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::formula {
namespace {

using platform::unicode::ascii_iequal;

}  // namespace

std::vector<HighlightSpan> highlight_tokens(std::string_view text) {
  const DecodedText decoded = decode_utf8(text);
  const auto& chars = decoded.chars;
  const std::size_t n = chars.size();
  auto at = [&](std::size_t i) { return i < n ? decoded.offsets[i] : decoded.byte_length; };
  std::vector<HighlightSpan> spans;
  auto emit = [&](std::size_t from, std::size_t to, HighlightClass cls) { spans.push_back({at(from), at(to), cls}); };

  std::size_t i = 0;
  while (i < n) {
    const char32_t c = chars[i];
    const char32_t next = i + 1 < n ? chars[i + 1] : 0;
    if (model::is_unicode_white_space(c)) {
      ++i;
      continue;
    }
    switch (c) {
      case '!':
      case '=':
        if (next == '=') {
          emit(i, i + 2, HighlightClass::Operator);
          i += 2;
        } else {
          emit(i, i + 1, HighlightClass::Error);
          ++i;
        }
        continue;
      case '?':
        if (next == '?') {
          emit(i, i + 2, HighlightClass::Operator);
          i += 2;
        } else {
          emit(i, i + 1, HighlightClass::Error);
          ++i;
        }
        continue;
      case '<':
      case '>': {
        const std::size_t len = next == '=' ? 2 : 1;
        emit(i, i + len, HighlightClass::Operator);
        i += len;
        continue;
      }
      case '&':
      case '+':
      case '-':
      case '*':
      case '/':
        emit(i, i + 1, HighlightClass::Operator);
        ++i;
        continue;
      case '(':
      case ')':
        emit(i, i + 1, HighlightClass::Paren);
        ++i;
        continue;
      case ',':
        emit(i, i + 1, HighlightClass::Separator);
        ++i;
        continue;
      case '"': {
        std::size_t j = i + 1;
        while (j < n && chars[j] != '"') j += chars[j] == '\\' ? 2 : 1;
        if (j >= n) {
          emit(i, n, HighlightClass::Error);
          return spans;
        }
        emit(i, j + 1, HighlightClass::String);
        i = j + 1;
        continue;
      }
      case '{': {
        std::size_t j = i + 1;
        while (j < n && chars[j] != '}') ++j;
        if (j >= n || j == i + 1) {
          emit(i, n, HighlightClass::Error);
          return spans;
        }
        emit(i, j + 1, HighlightClass::Field);
        i = j + 1;
        continue;
      }
      default:
        break;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      std::size_t j = i;
      while (j < n && ((chars[j] >= '0' && chars[j] <= '9') || chars[j] == '.')) ++j;
      const std::string_view run = text.substr(at(i), at(j) - at(i));
      double value = 0;
      auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
      const bool reads = ec == std::errc() && ptr == run.data() + run.size();
      emit(i, j, reads ? HighlightClass::Constant : HighlightClass::Error);
      i = j;
      continue;
    }
    if (is_identifier_start(c)) {
      std::size_t j = i + 1;
      while (j < n && is_identifier_continue(chars[j])) ++j;
      const std::string_view word = text.substr(at(i), at(j) - at(i));
      std::size_t k = j;
      while (k < n && model::is_unicode_white_space(chars[k])) ++k;
      HighlightClass cls = HighlightClass::Error;
      if (ascii_iequal(word, "true") || ascii_iequal(word, "false")) {
        cls = HighlightClass::Constant;
      } else if (k < n && chars[k] == '(' && find_formula_function(word) != nullptr) {
        cls = HighlightClass::Function;
      }
      emit(i, j, cls);
      i = j;
      continue;
    }
    emit(i, i + 1, HighlightClass::Error);
    ++i;
  }
  return spans;
}

}  // namespace korvell::formula
