#include "storage/database/sqlite/sql_literals.hpp"

#include "platform/unicode/utf8.hpp"

namespace korvell::storage {

std::string sql_text_literal(const std::filesystem::path& path) {
  std::string text = platform::unicode::to_valid_utf8(path.native());
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += '\'';
  return literal;
}

}  // namespace korvell::storage
