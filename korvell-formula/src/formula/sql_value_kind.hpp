// The kind of formula value that a translated SQL expression holds. SQL's own
// types tell a number from a text, but not a boolean (0 or 1) or a date (UTC
// milliseconds) from a number, both INTEGER, nor a JSON document from a text,
// both TEXT. The translation follows the kinds from the field resolver and the
// catalogue through the expression, and names the ones SQL cannot tell to the
// functions that apply the evaluator's rules ("formula/sql_rule_functions.hpp").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::formula {

enum class SqlValueKind : std::uint8_t {
  Blank,  // always NULL: the empty text literal
  Number,
  Text,
  Boolean,
  Date,
  Json,
  Mixed,  // unknown or varying: read by its SQL type
};

// One SQL expression and the kind of its value.
struct TypedSql {
  std::string sql;
  SqlValueKind kind = SqlValueKind::Mixed;
};

// The kind of a value that is one of two: a blank side takes the other's kind.
SqlValueKind merged_kind(SqlValueKind a, SqlValueKind b);

// "boolean", "date" or "json" for the kinds that SQL's types cannot tell; none
// for the others.
std::optional<std::string_view> sql_kind_word(SqlValueKind kind);
// The kind a word names; Mixed for any other word.
SqlValueKind sql_kind_of_word(std::string_view word);

}  // namespace korvell::formula
