// Whole numbers the providers' hooks read from inputs and answers, written as
// JSON numbers or as texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::connectors {

// An optional single "+" or "-" and ASCII digits that fit 64 bits.
std::optional<std::int64_t> decimal_integer(std::string_view text);

// A number's decimal text read as above, else read as a double that is
// finite, whole and at most 2^53 in magnitude.
std::optional<std::int64_t> whole_number(const platform::json::Number& number);

// A number as above, or a string whose trimmed text is a decimal integer;
// none for anything else (a blank text included).
std::optional<std::int64_t> integer_value(const platform::json::Value& value);

}  // namespace korvell::connectors
