// A JSON value as the system keeps it: objects remember member insertion order
// (setting a member again keeps its place) and numbers keep their exact decimal
// text until a reader converts them, so "1.0", "1e2" and a 30-digit integer are
// written back as they came. Values are plain data; not thread-safe to mutate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvell::platform::json {

class Value;

// Where a reader stopped: 1-based line, and the count of bytes of that line
// read so far (so a place just after a line feed is column 0). Line 0 means
// "not read from text".
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool operator==(const Position&) const = default;
};

// A JSON number as its exact text ("-0", "1.0", "1e2", "123456789012345678901234567890").
class Number {
 public:
  Number() : text_("0") {}
  // REQUIRES: text is a valid JSON number.
  static Number from_text(std::string text) {
    Number n;
    n.text_ = std::move(text);
    return n;
  }
  // The number when text follows the JSON number grammar, else nullopt.
  static std::optional<Number> parse(std::string_view text);
  static bool is_valid_text(std::string_view text);
  static Number from_int(std::int64_t v);
  static Number from_uint(std::uint64_t v);
  // Shortest text that reads back as the same double, laid out as serde_json
  // writes doubles ("1.0", "1.5", "1e20", "1.2e-7"); NaN and infinities have
  // no JSON form and give nullopt.
  static std::optional<Number> from_double(double v);

  const std::string& text() const { return text_; }
  bool is_integer_text() const;                 // no fraction and no exponent
  std::optional<std::int64_t> as_i64() const;   // only integer text in range
  std::optional<std::uint64_t> as_u64() const;  // only integer text in range
  double as_f64() const;                        // nearest double; infinite when the magnitude is beyond double

  bool operator==(const Number& o) const { return text_ == o.text_; }

 private:
  std::string text_;
};

using Array = std::vector<Value>;

// An ordered object. Lookups are linear: the objects of this system are small.
class Object {
 public:
  using Member = std::pair<std::string, Value>;

  Object() = default;
  Object(std::initializer_list<Member> members);

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const Value* find(std::string_view name) const;
  Value* find(std::string_view name);
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Sets a member: a new name goes to the end, an existing one keeps its place.
  Value& set(std::string name, Value value);
  // Appends without looking for an earlier member of the same name (readers
  // that keep duplicates call this).
  Value& append(std::string name, Value value);
  // Removes a member and closes the gap, keeping the order of the rest.
  bool erase(std::string_view name);
  // Removes a member by moving the last member into its place (the order of
  // the rest changes): the removal that stored result cells are defined by.
  bool swap_remove(std::string_view name);

  std::vector<Member>::const_iterator begin() const { return members_.begin(); }
  std::vector<Member>::const_iterator end() const { return members_.end(); }
  std::vector<Member>::iterator begin() { return members_.begin(); }
  std::vector<Member>::iterator end() { return members_.end(); }
  const std::vector<Member>& members() const { return members_; }

  // Member name positions as read (for error texts); empty when built in code.
  const std::vector<Position>& name_positions() const { return name_positions_; }
  void set_name_positions(std::vector<Position> p) { name_positions_ = std::move(p); }

  bool operator==(const Object& o) const;  // same members in the same order

 private:
  std::vector<Member> members_;
  std::vector<Position> name_positions_;
};

// GCC 12 takes scoped enumerators for declarations that shadow the types of
// the same name above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class Kind { Null, Boolean, Number, String, Array, Object };
#pragma GCC diagnostic pop

class Value {
 public:
  Value() : data_(nullptr) {}
  Value(std::nullptr_t) : data_(nullptr) {}
  Value(bool b) : data_(b) {}
  Value(Number n) : data_(std::move(n)) {}
  Value(int v) : data_(Number::from_int(v)) {}
  Value(std::int64_t v) : data_(Number::from_int(v)) {}
  Value(std::uint64_t v) : data_(Number::from_uint(v)) {}
  Value(std::uint32_t v) : data_(Number::from_uint(v)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Boolean; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // REQUIRES: the matching kind.
  bool as_bool() const { return std::get<bool>(data_); }
  const Number& as_number() const { return std::get<Number>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // Pointers that are null when the kind differs.
  const Object* if_object() const { return std::get_if<Object>(&data_); }
  const Array* if_array() const { return std::get_if<Array>(&data_); }
  const std::string* if_string() const { return std::get_if<std::string>(&data_); }
  const Number* if_number() const { return std::get_if<Number>(&data_); }

  // Member lookup on an object; null for other kinds or a missing member.
  const Value* get(std::string_view name) const;

  // Where the reader finished this value (end of its last token).
  Position position() const { return position_; }
  void set_position(Position p) { position_ = p; }
  // Arrays and objects only: where the reader stood just before the opening
  // bracket (a reader refusing the whole container reports this place).
  Position start_position() const { return start_position_; }
  void set_start_position(Position p) { start_position_ = p; }

  // Same kind and content; numbers compare by text, objects by ordered members.
  bool operator==(const Value& o) const { return data_ == o.data_; }

 private:
  std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> data_;
  Position position_;
  Position start_position_;
};

// Name of a kind as error texts use it: "null", "boolean", "number", "string", "array", "object".
std::string_view kind_name(Kind k);

}  // namespace korvell::platform::json
