// The page cursor of filtered and sorted record queries. Written byte for
// byte as compact JSON, then URL-safe Base64 without "=":
//
//   {"v":V,"after":{"query_position":P,"sort_values":[S,...],"record_id":I}}
//
//   V  1, or 2 when any sort value is a text reference
//   P  the record's place in the query order, decimal, not negative
//   S  per sort key (at most 3), "kind" first:
//        {"kind":"null"}
//        {"kind":"text","value":"..."}            at most 100000 bytes
//        {"kind":"text_reference","value":"..."}  64 lowercase hex digits
//        {"kind":"number","value":N}              finite; 3 -> 3.0, 1e-6, 1e+16
//        {"kind":"boolean","value":true}
//   I  1 to 128 bytes of ASCII letters, digits and "_"
//
// Strings escape '"', '\' and U+0000-U+001F only (\b \t \n \f \r, else
// \u00xx). The text is at most 4096 characters; a cursor that would be longer
// is not written. Readers accept "value": null for a null value and an array
// of member values in place of an object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/model_error.hpp"

namespace korvell::query {

inline constexpr std::size_t kMaxCursorChars = 4096;
inline constexpr std::size_t kMaxCursorSortValues = 3;
inline constexpr std::size_t kMaxCursorTextBytes = 100000;
inline constexpr std::size_t kTextReferenceChars = 64;

class WireValue {
 public:
  struct Null {
    bool operator==(const Null&) const = default;
  };
  struct Text {
    std::string value;
    bool operator==(const Text&) const = default;
  };
  struct TextReference {
    std::string digest;
    bool operator==(const TextReference&) const = default;
  };
  struct Number {
    double value = 0;
    bool operator==(const Number&) const = default;
  };
  struct Boolean {
    bool value = false;
    bool operator==(const Boolean&) const = default;
  };
  using Variant = std::variant<Null, Text, TextReference, Number, Boolean>;

  WireValue() : v_(Null{}) {}
  template <typename V>
  requires std::is_constructible_v<Variant, V&&> &&(!std::is_same_v<std::remove_cvref_t<V>, WireValue>)WireValue(V&& v)
      : v_(std::forward<V>(v)) {}

  const Variant& variant() const { return v_; }
  template <typename V>
  const V* get_if() const {
    return std::get_if<V>(&v_);
  }
  template <typename V>
  bool is() const {
    return std::holds_alternative<V>(v_);
  }
  bool operator==(const WireValue&) const = default;

 private:
  Variant v_;
};

struct QueryCursor {
  std::int64_t query_position = 0;
  std::vector<WireValue> sort_values;
  std::string record_id;
  bool operator==(const QueryCursor&) const = default;
};

// The cursor text, none when it would exceed 4096 characters, or invalid
// "cursor" / "record" for a cursor that breaks the rules above.
model::ModelResult<std::optional<std::string>> encode_query_cursor(const QueryCursor& cursor);

// Refuses anything this writer would not have written with invalid "cursor"
// (the record id with invalid "record").
model::ModelResult<QueryCursor> read_query_cursor(std::string_view text);

// The shortest text that reads back as the same double, laid out as above.
std::string cursor_number_text(double value);

}  // namespace korvell::query
