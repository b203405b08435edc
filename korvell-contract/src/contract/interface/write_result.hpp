// What the writers of the stored interface forms return: the JSON value, or
// the first failure as a short text. Nothing is thrown.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::contract {

using WriteResult = std::expected<platform::json::Value, std::string>;

inline constexpr std::string_view kAggregateNumberNotFinite = "aggregate number must be finite";
inline constexpr std::string_view kBlockMustBeObject = "interface block must be an object";
inline constexpr std::string_view kUnsupportedContentNotWritable =
    "the enum variant InterfaceBlockContent::Unsupported cannot be serialized";

// A 64-bit float in its stored form: the shortest text that reads back
// unchanged, a whole value with one fractional zero (5.0), and null for NaN
// and the infinities.
platform::json::Value stored_float(double value);

}  // namespace korvell::contract
