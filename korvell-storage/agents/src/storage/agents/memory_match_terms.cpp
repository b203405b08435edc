#include "storage/agents/memory_match_terms.hpp"

#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::storage {

bool is_memory_word_character(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return platform::unicode::is_alphabetic(c) || platform::unicode::is_numeric(c);
}

std::vector<std::string> memory_match_terms(std::string_view text) {
  std::vector<std::string> terms;
  std::size_t word_start = 0;
  bool in_word = false;
  auto close_word = [&](std::size_t end) {
    if (in_word) terms.push_back("\"" + std::string(text.substr(word_start, end - word_start)) + "\"");
    in_word = false;
  };
  for (const auto& unit : platform::unicode::Utf8Scalars(text)) {
    bool word = unit.valid && is_memory_word_character(unit.value);
    if (word && !in_word) {
      word_start = unit.offset;
      in_word = true;
    } else if (!word) {
      close_word(unit.offset);
      if (terms.size() == kMaxMemoryMatchTerms) return terms;
    }
  }
  close_word(text.size());
  return terms;
}

std::string memory_match_expression(std::string_view text) {
  std::string expression;
  for (const auto& term : memory_match_terms(text)) {
    if (!expression.empty()) expression += " OR ";
    expression += term;
  }
  return expression;
}

}  // namespace korvell::storage
