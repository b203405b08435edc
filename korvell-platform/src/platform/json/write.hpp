// The JSON writers: compact, and indented by two spaces per level (members as
// "name": value, empty arrays and objects as [] and {}). Escaping rule: only
// '"', '\\' and U+0000-U+001F are escaped (\b \f \n \r \t as two-character
// escapes, the rest as \u00XX with lowercase hex); everything else is written
// as UTF-8 (an ill-formed UTF-8 sequence in a string built in code is written
// as U+FFFD, so the output always reads back). Numbers are written from their
// kept text, objects in member order.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::platform::json {

std::string write(const Value& value);
void write_to(std::string& out, const Value& value);
std::string write_pretty(const Value& value);
// A string literal with quotes, under the escaping rule above.
void write_string(std::string& out, std::string_view text);
std::string quote(std::string_view text);

}  // namespace korvell::platform::json
