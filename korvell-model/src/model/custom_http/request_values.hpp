// Turning row values into parts of an outgoing request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/cell_value.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

// Every byte but ASCII letters, digits, "-", ".", "_" and "~" as "%XX"
// (upper-case hex): "a b/c" -> "a%20b%2Fc".
std::string encode_path_segment(std::string_view text);

// The JSON value a cell sends: none for no cell, Null and blank text; numbers
// in shortest round-trip form (3 as 3.0); dates as integer milliseconds; a
// JSON cell as its parsed value (none when it does not parse).
std::optional<platform::json::Value> cell_value_to_request_json(const std::optional<CellValue>& value);

}  // namespace korvell::model
