// CellValue: the typed value of one cell, one of six kinds in a fixed order:
// Null (empty), Text, Number (double), Boolean, Date (milliseconds since
// 1970-01-01T00:00:00Z) and Json (the text of a JSON document). A CellValue
// owns its text.
//
// Tagged JSON form (how a typed value travels inside JSON documents, e.g. in
// override cells):
//   Null    -> "Null"
//   Text    -> {"Text":"…"}
//   Number  -> {"Number":<shortest round-trip double>}, or {"Number":null} when not finite
//   Boolean -> {"Boolean":true}
//   Date    -> {"Date":<integer milliseconds>}
//   Json    -> {"Json":"<the JSON text as a string>"}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/json/value.hpp"

namespace korvell::model {

enum class CellKind : std::uint8_t { Null, Text, Number, Boolean, Date, Json };

class CellValue {
 public:
  CellValue() = default;  // Null

  static CellValue null() { return CellValue(); }
  static CellValue text(std::string s) { return CellValue(Data(std::in_place_index<1>, std::move(s))); }
  static CellValue number(double v) { return CellValue(Data(std::in_place_index<2>, v)); }
  static CellValue boolean(bool b) { return CellValue(Data(std::in_place_index<3>, b)); }
  static CellValue date(std::int64_t utc_ms) { return CellValue(Data(std::in_place_index<4>, utc_ms)); }
  static CellValue json(std::string s) { return CellValue(Data(std::in_place_index<5>, JsonText{std::move(s)})); }

  CellKind kind() const { return static_cast<CellKind>(data_.index()); }
  bool is_null() const { return kind() == CellKind::Null; }
  bool is_text() const { return kind() == CellKind::Text; }
  bool is_number() const { return kind() == CellKind::Number; }
  bool is_boolean() const { return kind() == CellKind::Boolean; }
  bool is_date() const { return kind() == CellKind::Date; }
  bool is_json() const { return kind() == CellKind::Json; }

  // REQUIRES: the matching kind.
  const std::string& as_text() const { return std::get<1>(data_); }
  double as_number() const { return std::get<2>(data_); }
  bool as_boolean() const { return std::get<3>(data_); }
  std::int64_t as_date() const { return std::get<4>(data_); }
  const std::string& as_json() const { return std::get<5>(data_).text; }

  // Null when the kind differs.
  const std::string* if_text() const { return std::get_if<1>(&data_); }
  const double* if_number() const { return std::get_if<2>(&data_); }
  const bool* if_boolean() const { return std::get_if<3>(&data_); }
  const std::int64_t* if_date() const { return std::get_if<4>(&data_); }
  const std::string* if_json() const {
    auto* j = std::get_if<5>(&data_);
    return j ? &j->text : nullptr;
  }
  // The text of a Text or Json cell; null for the other kinds.
  const std::string* if_text_or_json() const {
    if (auto* t = if_text()) return t;
    return if_json();
  }

  // Same kind and payload; numbers compare as doubles (NaN never equal).
  bool operator==(const CellValue&) const = default;

 private:
  struct JsonText {
    std::string text;
    bool operator==(const JsonText&) const = default;
  };
  using Data = std::variant<std::monostate, std::string, double, bool, std::int64_t, JsonText>;
  explicit CellValue(Data d) : data_(std::move(d)) {}
  Data data_;
};

// "Null", "Text", "Number", "Boolean", "Date", "Json".
std::string_view cell_kind_name(CellKind kind);

// A JSON value as a cell: null, booleans and strings as themselves, arrays and
// objects as compact JSON text, integers beyond ±2^53 as their literal text
// (a double would lose digits). A number that is not finite as a double (1e400)
// gives no value.
std::optional<CellValue> json_to_cell_value(const platform::json::Value& value);

// Plain text of a cell: "null", the text itself, "true"/"false", ISO 8601 for
// dates, and numbers in plain decimal without exponent (3.0 -> "3", 1e-7 ->
// "0.0000001").
std::string value_to_text(const CellValue& value);

// The value inside a Text or Json cell at a JSON pointer.
// REQUIRES: pointer begins with "/" and holds at most 256 bytes.
// A Json cell whose text is not JSON gives no value; a Text cell that is not
// JSON, nothing at the pointer and every other kind give Null.
std::optional<CellValue> cell_value_at_json_pointer(CellValue value, std::string_view pointer);

// A template reference split into a column name, a JSON pointer and the
// required mark: "Data/a/b!" -> {"Data", "/a/b", true}.
struct FieldReference {
  std::string name;
  std::optional<std::string> pointer;
  bool required = false;
  bool operator==(const FieldReference&) const = default;
};
FieldReference split_field_reference(std::string_view text);

// The tagged JSON form (see above), as a value and as compact text.
platform::json::Value cell_value_to_tagged_json(const CellValue& value);
std::string cell_value_to_tagged_text(const CellValue& value);
// Reads the tagged form: the string "Null", or a one-member object whose key
// is a kind name with its payload: {"Null":null}; a string for "Text" and
// "Json"; a boolean; for "Number" a number or a string holding one that reads
// as a finite double; for "Date" an integer or a string holding one within
// the signed 64-bit range. Gives no value for anything else.
std::optional<CellValue> cell_value_from_tagged_json(const platform::json::Value& value);

}  // namespace korvell::model
