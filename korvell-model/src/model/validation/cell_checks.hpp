// Turning what users, files, agents and other columns supply into the
// CellValue a field stores, and testing that a stored value fits its field.
//
// Stored form per field type (besides Null, which every field accepts):
//   Text, Url, Email, Phone -> Text
//   Number                  -> Number, finite
//   Boolean                 -> Boolean
//   Date                    -> Date
//   Json                    -> Json whose text parses
//   SingleSelect            -> Text holding one choice id
//   MultiSelect             -> Json: a non-empty array of distinct choice ids
//   Enrichment              -> Text, finite Number, Boolean, or Json that parses
//   Formula                 -> only an override cell
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/cell_value.hpp"
#include "model/field_type.hpp"
#include "model/model_error.hpp"

namespace korvell::model {

// A cell's text holds at most this many bytes.
inline constexpr std::size_t kMaxCellTextBytes = 100'000;

// The outcome of converting one value to another field type.
struct CellCoercion {
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct NotConvertible {
    bool operator==(const NotConvertible&) const = default;
  };
  std::variant<CellValue, Empty, NotConvertible> outcome;
  bool operator==(const CellCoercion&) const = default;
};

// One cell edit from the window or an agent.
struct CellEditValue {
  struct TypedText {
    std::string text;
  };  // to be read by the field's type
  struct Empty {};
  struct Text {
    std::string text;
  };
  struct Number {
    double value = 0;
  };
  struct Boolean {
    bool value = false;
  };
  struct DateText {
    std::string text;
  };  // year-month-day
  struct JsonText {
    std::string text;
  };
  std::variant<TypedText, Empty, Text, Number, Boolean, DateText, JsonText> value;
};

// Removes invisible direction and zero-width marks, keeps tab, LF and CR, and
// turns every other control character into a space.
std::string sanitize_cell_text(std::string_view text);

// Strict conversion of one text for one field. Only a hint containing "phone"
// changes anything (a Text column of phone numbers).
ModelResult<CellValue> check_cell_value(std::string_view text, const FieldType& type,
                                        std::optional<std::string_view> hint = std::nullopt);

// Lenient conversion for bulk input: no value where the text does not fit.
// Only computed types are an error.
ModelResult<std::optional<CellValue>> parse_cell_text(std::string_view text, const FieldType& type,
                                                      std::optional<std::string_view> hint = std::nullopt);

ModelResult<CellCoercion> coerce_cell_input(const CellValue& value, const FieldType& old_type,
                                            const FieldType& new_type);
ModelResult<CellCoercion> convert_cell_value_to_type(const CellValue& value, const FieldType& new_type);

ModelResult<CellValue> convert_cell_edit(const CellEditValue& edit, const FieldType& type);

ModelResult<void> check_cell_json_type(const CellValue& value, const FieldType& type);

// A typed number: plain decimal first (format-aware text first for the comma
// decimal marks), then the formatted reading. InvalidValue "number" or
// "negative number".
ModelResult<double> parse_number_text(std::string_view text, const NumberFormat& format);
// Parentheses or "-" for negatives, currency before or after, "%", K/M/B and
// the format's separators.
std::optional<double> parse_formatted_number(std::string_view text, const NumberFormat& format);
// Digits, signs, "." and exponents only, not an integer of more than 15
// digits (account numbers stay text), and a finite number.
bool is_plain_number_text(std::string_view text);
// true/yes/1 and false/no/0, ASCII case-insensitive.
std::optional<bool> parse_boolean_text(std::string_view text);

}  // namespace korvell::model
