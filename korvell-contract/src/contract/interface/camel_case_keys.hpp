// The API form of interface documents: the stored form with every object key
// converted from snake_case to camelCase ("page_type" -> "pageType").
#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::contract {

// "a__b" -> "aB", "_x" -> "X", "x_" -> "x": an underscore is dropped and the
// next character that is not one is replaced by its Unicode upper-case form
// (which may be longer: "ß" -> "SS").
std::string camel_case_key(std::string_view key);

// Converts every object key in `value`, depth first; string values are kept
// as they are. When two keys of one object become equal the member stays in
// the place of the first with the value of the later one.
void camel_case_keys(platform::json::Value& value);

}  // namespace korvell::contract
