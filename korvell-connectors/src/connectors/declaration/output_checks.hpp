// Checks of pointers, answer matchers, vendor error answers and output
// mappings: raw values of a declaration become their checked records, or the
// first problem at its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/problem.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors {

// A pointer of a declaration: a text whose first byte is "/" (nothing further
// is examined); else "a JSON pointer starts with `/`" at `place`.
Checked<std::string> json_pointer(std::string text, std::string_view place);

Checked<AnswerMatch> check_answer_match(const platform::json::Value& value, std::string_view place);
Checked<std::vector<VendorError>> check_vendor_errors(const std::vector<platform::json::Value>& values,
                                                      std::string_view place);
Checked<std::vector<OutputField>> check_outputs(const std::vector<platform::json::Value>& values,
                                                std::string_view place);

}  // namespace korvell::connectors
