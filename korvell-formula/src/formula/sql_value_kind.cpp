#include "formula/sql_value_kind.hpp"

#include <array>
#include <utility>

namespace korvell::formula {
namespace {

constexpr std::array<std::pair<SqlValueKind, std::string_view>, 3> kKindWords = {{
    {SqlValueKind::Boolean, "boolean"},
    {SqlValueKind::Date, "date"},
    {SqlValueKind::Json, "json"},
}};

}  // namespace

SqlValueKind merged_kind(SqlValueKind a, SqlValueKind b) {
  if (a == SqlValueKind::Blank) return b;
  if (b == SqlValueKind::Blank || a == b) return a;
  return SqlValueKind::Mixed;
}

std::optional<std::string_view> sql_kind_word(SqlValueKind kind) {
  for (const auto& [k, word] : kKindWords) {
    if (k == kind) return word;
  }
  return std::nullopt;
}

SqlValueKind sql_kind_of_word(std::string_view word) {
  for (const auto& [kind, w] : kKindWords) {
    if (w == word) return kind;
  }
  return SqlValueKind::Mixed;
}

}  // namespace korvell::formula
