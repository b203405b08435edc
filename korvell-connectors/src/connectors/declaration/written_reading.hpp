// The written reading: the declaration text read a second time, straight from
// the text, for the examples and defaults of methods and inputs, so that they
// keep their exact written form. Only "methods" is read at the top level;
// every other key, there and in methods and inputs, is skipped unread.
//
//   WrittenFile   { "methods": [WrittenMethod] }
//   WrittenMethod { "example": any, "inputs": [WrittenInput] }
//   WrittenInput  { "example": any, "default": any, "children": [WrittenInput] }
//
// A listed key given twice in one object is refused, unlike in the parsed
// document, which keeps the last value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connectors/declaration/problem.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors {

struct WrittenInput {
  std::optional<std::string> example;
  std::optional<std::string> default_value;
  std::vector<WrittenInput> children;
};

struct WrittenMethod {
  std::optional<std::string> example;
  std::vector<WrittenInput> inputs;
};

struct WrittenFile {
  std::vector<WrittenMethod> methods;
};

// A fault is a problem at "/" with the reader's sentence and its place.
Checked<WrittenFile> read_written_file(std::string_view text);

// The written text of a value: compact, strings re-escaped (control
// characters only; "\u00e9" becomes the letter itself), whole numbers within
// 64 bits in plain decimal ("-0" becomes "0"), every other number exactly as
// written, repeated object members kept.
std::string written_text(const platform::json::Value& value);

}  // namespace korvell::connectors
