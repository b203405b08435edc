// Reading JSON text into a Value, on nlohmann's SAX parser. Nesting is limited
// (the 128th level of arrays and objects is refused, as serde_json does), only
// white space may follow the value, strings must be valid UTF-8, and every
// failure carries the line and column where reading stopped. Numbers keep
// their exact text, even beyond the range of a double ("1e400").
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::platform::json {

// A failure with serde-style wording: "<message> at line L column C".
struct Error {
  std::string message;  // without the position
  Position position;    // line 0 when the failure has no place in a text
  bool has_position() const { return position.line != 0; }
  std::string to_string() const;  // message plus " at line L column C" when positioned
  bool operator==(const Error&) const = default;
};

enum class DuplicateMembers {
  Refuse,    // "duplicate field `x`"
  KeepLast,  // the later value replaces the earlier one, which keeps its place
  // Every member is kept, repeated names included, for the typed readers to
  // decide per shape: a record refuses a repeated member, a map keeps the
  // later value (see read_text in typed_reader.hpp).
  KeepAll,
};

struct ReadOptions {
  DuplicateMembers duplicates = DuplicateMembers::KeepLast;
  // Deepest nesting of arrays and objects accepted; a text opening one more
  // level fails with "recursion limit exceeded".
  std::size_t max_depth = 127;
};

std::expected<Value, Error> parse(std::string_view text, ReadOptions options = {});

}  // namespace korvell::platform::json
