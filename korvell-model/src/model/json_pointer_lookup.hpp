// Finding the value at an RFC 6901 JSON pointer inside a JSON value.
#pragma once

#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::model {

// "" is the whole value; "/a/0" the member a, then its first element. "~1"
// stands for "/" and "~0" for "~" in a token. Array indexes are decimal
// without leading zeros. Null when nothing is there.
const platform::json::Value* lookup_json_pointer(const platform::json::Value& root, std::string_view pointer);

}  // namespace korvell::model
