// Paths into JSON values. The one stored form is a JSON pointer (RFC 6901):
// 1 to 256 bytes, beginning with "/", no "..", no empty segment; inside a
// segment "~1" stands for "/" and "~0" for "~". Users may also type dotted
// and bracketed paths (a.b[0].c, items[*].name), which normalise to a
// pointer. SQL JSON functions take "$" followed by [n] for an all-digit
// segment and ."segment" for any other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxJsonPathBytes = 256;

// InvalidValue("json path") when the text is not a stored JSON path.
ModelResult<void> validate_json_path(std::string_view path);

// A dotted path as a stored JSON path: segments split at ".", a backslash
// makes a following "." or backslash literal, each segment pointer-escaped
// (company.domain -> /company/domain). InvalidValue("json path") otherwise.
ModelResult<std::string> dotted_path_to_pointer(std::string_view dotted);

// A typed path (pointer, dotted or bracketed) as a stored JSON path; "*"
// segments become "0" (the first element).
ModelResult<std::string> normalize_json_path(std::string_view text);

// /items/0/first name -> $."items"[0]."first name". A segment holding a
// double quote or a backslash is refused.
ModelResult<std::string> pointer_to_json_path(std::string_view pointer);

// The segments of a valid pointer with "~1" and "~0" decoded.
std::vector<std::string> json_pointer_segments(std::string_view pointer);

// The value a valid pointer leads to; InvalidValue("json path") when the
// pointer is not valid or leads nowhere.
ModelResult<const platform::json::Value*> json_value_at_pointer(const platform::json::Value& value,
                                                                std::string_view pointer);

// Walks segments where "*" takes every element of an array and an index may
// carry one leading "+"; the values reached are flattened one level (an
// array gives its elements). Used by the formula functions that gather
// values through wildcards.
std::vector<const platform::json::Value*> json_wildcard_walk(const platform::json::Value& root,
                                                             const std::vector<std::string>& segments);

}  // namespace korvell::model
