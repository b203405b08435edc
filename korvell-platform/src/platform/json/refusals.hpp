// The wording of reader refusals, as serde and serde_json word them, so that
// texts shown to people and agents match the established ones. Every refusal
// text of the JSON layer is built here.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/read.hpp"
#include "platform/json/value.hpp"

namespace korvell::platform::json {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

Error missing_field(std::string_view name, Position at);
Error duplicate_field(std::string_view name, Position at);
// "unknown field `x`, expected ..." or "unknown field `x`, there are no fields".
Error unknown_field(std::string_view name, std::span<const std::string_view> accepted, Position at);
// "unknown variant `x`, expected ..." or "unknown variant `x`, there are no variants".
Error unknown_variant(std::string_view name, std::span<const std::string_view> accepted, Position at);
// "invalid type: <unexpected>, expected <expected>".
Error invalid_type(std::string_view unexpected, std::string_view expected, Position at);
// "invalid value: <unexpected>, expected <expected>".
Error invalid_value(std::string_view unexpected, std::string_view expected, Position at);
// "invalid length N, expected <expected>".
Error invalid_length(std::size_t length, std::string_view expected, Position at);
// No shape of an untagged enum fits: "data did not match any variant of
// untagged enum X".
Error untagged_mismatch(std::string_view name, Position at);
// A malformed number met while reading a kept document ("invalid number").
Error invalid_number(Position at);

// The member a refusal is about, for "missing field `x`", "duplicate field
// `x`" and "unknown field `x`, ..." texts; nullopt for every other text.
std::optional<std::string> refused_field_name(std::string_view message);

// How a found value is named in "invalid type" texts: null, boolean `true`,
// number, string "abc" (escaped as Rust's Debug does), sequence, map.
std::string describe_unexpected(const Value& value);
// integer `-1`
std::string describe_integer(std::string_view digits);
// floating point `1.5` (shortest digits, always with a fraction or exponent)
std::string describe_float(double value);
// string "abc"
std::string describe_string(std::string_view text);
// "abc" in double quotes, with backslash escapes for quotes, backslashes and
// control bytes as a debug print writes them: "a\"b\n\u{1b}".
std::string debug_quoted(std::string_view text);

}  // namespace korvell::platform::json
