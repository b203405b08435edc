// Reading and writing numbers as plain decimal text, independent of the
// process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::model {

// The standard floating-point syntax: optional sign, digits with an optional
// fraction (".5" and "5." included), optional exponent; also "inf",
// "infinity" and "nan" in any letter case. Out-of-range values become
// infinite or zero as a correctly rounded reader gives them. No white space.
std::optional<double> parse_decimal_f64(std::string_view text);

// An optional sign and digits only, within the signed 64-bit range.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);

// The shortest plain decimal form that reads back to the same double, never
// with an exponent ("0.0000001", "123.45"). Whole numbers are printed with
// every digit of their exact value and no fraction ("3", "-0",
// "1000000000000000000000"). NaN and infinities give "NaN", "Infinity" and
// "-Infinity".
std::string number_to_plain_text(double value);

// The shortest plain decimal form that reads back to the same double, whole
// numbers included ("3", "0.1", "100000000000000000000000" for 1e23); NaN and
// infinities give "NaN", "inf" and "-inf".
std::string number_to_shortest_text(double value);

}  // namespace korvell::model
