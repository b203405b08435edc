// The limits every stored JSON document and JSON cell meets, and the bridges
// between cells and JSON values that the formula layer and the agent tools use.
//
// An acceptable document: at most 65,536 bytes; UTF-8 (a leading byte order
// mark is allowed and dropped); no U+0000, raw or escaped; no \u escape of an
// unpaired surrogate; strings and member names at most 65,536 bytes; values
// at most 64 levels deep (the root is depth 0). Failures name the place as a
// display path: "$", "$.items[2].name".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/cell_value.hpp"
#include "model/model_error.hpp"
#include "platform/json/read.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxJsonDocumentBytes = 65536;
inline constexpr std::size_t kMaxJsonStringBytes = 65536;
inline constexpr std::size_t kMaxJsonDocumentDepth = 64;

// The document's text without a byte order mark, or InvalidJsonCell(path, reason).
ModelResult<std::string> parse_json_document(std::string_view bytes);

// A JSON reader's refusal text ("missing field `table_id` at line 1 column 9")
// as an argument error: the location cut off, and the member named when the
// text is about an unknown, missing or duplicate field.
ModelError describe_json_error(std::string_view message);
ModelError describe_json_error(const platform::json::Error& error);

// Empty for Null, the text of a Text cell, else value_to_text.
std::string cell_text_for_formula(const CellValue& value);

// Text and Boolean as themselves, a finite Number as its shortest form, a
// Date as its UTC day "YYYY-MM-DD", a Json cell as its parsed document; none
// for Null, a non-finite number and a Json cell that does not parse.
std::optional<platform::json::Value> cell_to_json_value(const CellValue& value);

}  // namespace korvell::model
