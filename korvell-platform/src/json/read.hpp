// Reading JSON text into a Value, on nlohmann's SAX parser. Nesting is limited
// to 128 levels, only white space may follow the value, and every failure
// carries the line and column where reading stopped.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace korvell::platform::json {

// A failure with serde-style wording: "<message> at line L column C".
struct Error {
  std::string message;  // without the position
  Position position;
  std::string to_string() const;  // message plus " at line L column C" when positioned
};

enum class DuplicateMembers {
  Refuse,    // "duplicate field `x`"
  KeepLast,  // the later value replaces the earlier one, which keeps its place
};

struct ReadOptions {
  DuplicateMembers duplicates = DuplicateMembers::KeepLast;
  std::size_t max_depth = 128;
};

std::expected<Value, Error> parse(std::string_view text, ReadOptions options = {});

}  // namespace korvell::platform::json
