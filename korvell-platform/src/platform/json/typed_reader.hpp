// Reading records and scalars out of a Value, refusing bad input with serde's
// generic texts ("missing field `x`", "invalid type: null, expected a string",
// ...). Every model reader of the system goes through here, so one record
// shape is refused the same way wherever it is read.
//
// A record is read with a StructReader bound to the caller's variables:
//
//   Binding b;
//   auto done = StructReader(value, "struct Binding", context)
//                   .required("source", b.source, read_binding_source)
//                   .optional({"target", "targetField"}, b.target)   // name, then aliases
//                   .defaulted("dry_run", b.dry_run)
//                   .deny_unknown()
//                   .read();
//   if (!done) return std::unexpected(done.error());
//
// Members are visited in the order of the text, so the first fault met is
// the one reported, as serde reports it. A record also reads from the
// positional form: an array of the member values in declaration order.
//
// A whole text is read with read_text, which parses keeping repeated
// members so that each shape decides: a record refuses a repeated member
// ("duplicate field"), a map and a raw JSON value keep the later value.
//
// Which refusal a fault gives and where it is placed depend on where the
// value came from (ReadContext::source): a value just parsed from text is
// refused as serde_json refuses text, with the place where reading stopped; a
// value kept in an already parsed document is refused as serde_json refuses a
// kept value: without a place, and "invalid number" for a number that does
// not fit a whole-number member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/refusals.hpp"
#include "platform/json/value.hpp"

namespace korvell::platform::json {

enum class Source {
  Text,      // parsed from text for this reading (serde_json::from_str)
  Document,  // kept in a document parsed earlier (serde_json::from_value)
};

struct ReadContext {
  Source source = Source::Text;
  // When set, every refusal is placed here: a record buffered whole before
  // it is read (the members of an internally tagged enum) is refused at the
  // end of the enclosing object.
  std::optional<Position> fixed_place;

  // True when the value is read from a copy held whole (a kept document, or
  // a body buffered before it is read), where serde reads from its buffer.
  bool held() const { return source == Source::Document || fixed_place.has_value(); }
  // The place of a refusal reported at `p`: none for kept documents.
  Position place(Position p) const;
  // The place of a refusal of `value` as a whole: the end of a scalar, the
  // byte before the opening bracket of an array or object.
  Position place_of(const Value& value) const;
};

// Scalars. The expected texts are serde's: "a string", "a boolean", "u64",
// "u32", "u16", "u8", "i64", "i32", "f64".
std::expected<std::string, Error> read_string(const Value& value, const ReadContext& context = {});
std::expected<bool, Error> read_bool(const Value& value, const ReadContext& context = {});
std::expected<std::uint64_t, Error> read_u64(const Value& value, const ReadContext& context = {});
std::expected<std::uint32_t, Error> read_u32(const Value& value, const ReadContext& context = {});
std::expected<std::uint16_t, Error> read_u16(const Value& value, const ReadContext& context = {});
std::expected<std::uint8_t, Error> read_u8(const Value& value, const ReadContext& context = {});
std::expected<std::int64_t, Error> read_i64(const Value& value, const ReadContext& context = {});
std::expected<std::int32_t, Error> read_i32(const Value& value, const ReadContext& context = {});
// Any number; a number beyond double read from text is "number out of range".
std::expected<double, Error> read_f64(const Value& value, const ReadContext& context = {});

// A unit variant written as its name: the index of the name in `names`, or
// "unknown variant `x`, expected ...". A value that is not a string is an
// invalid type against `expected`.
std::expected<std::size_t, Error> read_variant_name(const Value& value, std::span<const std::string_view> names,
                                                    const ReadContext& context = {},
                                                    std::string_view expected = "variant identifier");
std::expected<std::size_t, Error> read_variant_name(const Value& value, std::initializer_list<std::string_view> names,
                                                    const ReadContext& context = {},
                                                    std::string_view expected = "variant identifier");

// An externally tagged enum: a bare name, or an object of one member whose
// name is the variant and whose value its payload.
struct External {
  std::size_t variant = 0;         // index into the accepted names
  const Value* payload = nullptr;  // null for a bare name; points into the read value
};
// Any other form is refused: read from text as serde_json refuses it there
// ("expected value"); read from a kept or held value as "invalid type: ...,
// expected string or map" and "invalid value: map, expected map with a
// single key".
std::expected<External, Error> read_external(const Value& value, std::span<const std::string_view> variants,
                                             const ReadContext& context = {});
std::expected<External, Error> read_external(const Value& value, std::initializer_list<std::string_view> variants,
                                             const ReadContext& context = {});

// An internally tagged enum: an object whose member `tag` names the variant,
// anywhere among the members, or the positional form with the name first.
struct Tagged {
  std::size_t variant = 0;  // index into the accepted names
  Value body;               // the other members, or the remaining elements
  ReadContext context;      // for reading the body: refusals at the end of the whole value
};
// `expected` names the enum for invalid types, e.g. "internally tagged enum FilterValue".
std::expected<Tagged, Error> read_tagged(const Value& value, std::string_view tag,
                                         std::span<const std::string_view> variants, std::string_view expected,
                                         const ReadContext& context = {});
std::expected<Tagged, Error> read_tagged(const Value& value, std::string_view tag,
                                         std::initializer_list<std::string_view> variants, std::string_view expected,
                                         const ReadContext& context = {});

// Read<T>::read(value, context) reads a T; specialised for the scalars above,
// Value (anything, copied), std::optional<T> (null is nullopt),
// std::vector<T> ("a sequence") and std::map<std::string, T> ("a map").
template <typename T>
struct Read;

template <typename T>
using ReadFunction = std::function<std::expected<T, Error>(const Value&, const ReadContext&)>;

#define KORVELL_JSON_SCALAR_READ(T, fn)                                                            \
  template <>                                                                                      \
  struct Read<T> {                                                                                 \
    static std::expected<T, Error> read(const Value& v, const ReadContext& c) { return fn(v, c); } \
  };
KORVELL_JSON_SCALAR_READ(std::string, read_string)
KORVELL_JSON_SCALAR_READ(bool, read_bool)
KORVELL_JSON_SCALAR_READ(std::uint64_t, read_u64)
KORVELL_JSON_SCALAR_READ(std::uint32_t, read_u32)
KORVELL_JSON_SCALAR_READ(std::uint16_t, read_u16)
KORVELL_JSON_SCALAR_READ(std::uint8_t, read_u8)
KORVELL_JSON_SCALAR_READ(std::int64_t, read_i64)
KORVELL_JSON_SCALAR_READ(std::int32_t, read_i32)
KORVELL_JSON_SCALAR_READ(double, read_f64)
#undef KORVELL_JSON_SCALAR_READ

// A copy of `value` in which a repeated member name keeps its first place
// and its last value, as a parse with DuplicateMembers::KeepLast gives.
Value last_members_kept(const Value& value);

template <>
struct Read<Value> {
  static std::expected<Value, Error> read(const Value& v, const ReadContext&) { return last_members_kept(v); }
};

template <typename T>
struct Read<std::optional<T>> {
  static std::expected<std::optional<T>, Error> read(const Value& v, const ReadContext& c) {
    if (v.is_null()) return std::optional<T>();
    auto inner = Read<T>::read(v, c);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return std::optional<T>(std::move(*inner));
  }
};

// Elements of an array, each read by `element`; anything else is an invalid
// type against "a sequence".
template <typename T, typename F>
std::expected<std::vector<T>, Error> read_array(const Value& value, const ReadContext& context, F element) {
  const Array* array = value.if_array();
  if (array == nullptr)
    return std::unexpected(invalid_type(describe_unexpected(value), "a sequence", context.place_of(value)));
  std::vector<T> out;
  out.reserve(array->size());
  for (const Value& v : *array) {
    auto item = element(v, context);
    if (!item) return std::unexpected(std::move(item.error()));
    out.push_back(std::move(*item));
  }
  return out;
}

template <typename T>
struct Read<std::vector<T>> {
  static std::expected<std::vector<T>, Error> read(const Value& v, const ReadContext& c) {
    return read_array<T>(v, c, &Read<T>::read);
  }
};

// Members of an object by name, each value read by `member`; a later member
// of the same name replaces an earlier one. Anything else is an invalid type
// against "a map".
template <typename T, typename F>
std::expected<std::map<std::string, T>, Error> read_map(const Value& value, const ReadContext& context, F member) {
  const Object* object = value.if_object();
  if (object == nullptr)
    return std::unexpected(invalid_type(describe_unexpected(value), "a map", context.place_of(value)));
  std::map<std::string, T> out;
  for (const auto& [name, v] : *object) {
    auto item = member(v, context);
    if (!item) return std::unexpected(std::move(item.error()));
    out.insert_or_assign(name, std::move(*item));
  }
  return out;
}

template <typename T>
struct Read<std::map<std::string, T>> {
  static std::expected<std::map<std::string, T>, Error> read(const Value& v, const ReadContext& c) {
    return read_map<T>(v, c, &Read<T>::read);
  }
};

// Reads a whole text with `reader` (a function of (const Value&, const
// ReadContext&) giving std::expected<T, Error>): parsed keeping repeated
// members, only white space after the value, refusals placed in the text.
// The parsed value ends here: T must not point into it.
template <typename F>
auto read_text(std::string_view text, F&& reader) -> std::invoke_result_t<F, const Value&, const ReadContext&> {
  auto value = parse(text, {.duplicates = DuplicateMembers::KeepAll});
  if (!value) return std::unexpected(std::move(value.error()));
  return reader(*value, ReadContext{});
}

// A member's name followed by its aliases: "name" or {"name", "alias"}.
class Names {
 public:
  Names(const char* name) : names_{std::string(name)} {}
  Names(std::string_view name) : names_{std::string(name)} {}
  Names(std::initializer_list<std::string_view> names) : names_(names.begin(), names.end()) {}
  const std::vector<std::string>& all() const { return names_; }

 private:
  std::vector<std::string> names_;
};

class StructReader {
 public:
  // `expected` is serde's name of the record: "struct Binding",
  // "struct variant BindingSource::Column". REQUIRES: `value` and the bound
  // variables outlive the reader.
  StructReader(const Value& value, std::string expected, ReadContext context = {});

  // Refuse members that are not declared ("unknown field"); they are skipped
  // otherwise.
  StructReader& deny_unknown() {
    deny_unknown_ = true;
    return *this;
  }

  // Absent: "missing field `name`".
  template <typename T, typename F>
  StructReader& required(Names names, T& out, F reader) {
    return add(std::move(names), Presence::Required, store(out, std::move(reader)));
  }
  template <typename T>
  StructReader& required(Names names, T& out) {
    return required(std::move(names), out, &Read<T>::read);
  }

  // Absent or null: nullopt (serde's Option<T> member).
  template <typename T, typename F>
  StructReader& optional(Names names, std::optional<T>& out, F reader) {
    return add(std::move(names), Presence::Optional,
               [&out, reader = std::move(reader)](const Value& v, const ReadContext& c) -> std::expected<void, Error> {
                 if (v.is_null()) {
                   out.reset();
                   return {};
                 }
                 auto read = reader(v, c);
                 if (!read) return std::unexpected(std::move(read.error()));
                 out = std::move(*read);
                 return {};
               });
  }
  template <typename T>
  StructReader& optional(Names names, std::optional<T>& out) {
    return optional(std::move(names), out, &Read<T>::read);
  }

  // Absent: `out` keeps the default it holds. Present, it must read as T
  // (null is refused unless T reads null).
  template <typename T, typename F>
  StructReader& defaulted(Names names, T& out, F reader) {
    return add(std::move(names), Presence::Defaulted, store(out, std::move(reader)));
  }
  template <typename T>
  StructReader& defaulted(Names names, T& out) {
    return defaulted(std::move(names), out, &Read<T>::read);
  }

  // Reads every member into its variable, stopping at the first fault.
  std::expected<void, Error> read();

 private:
  enum class Presence { Required, Optional, Defaulted };
  using Store = std::function<std::expected<void, Error>(const Value&, const ReadContext&)>;

  struct Field {
    std::vector<std::string> names;
    Presence presence;
    Store store;
  };

  template <typename T, typename F>
  static Store store(T& out, F reader) {
    return [&out, reader = std::move(reader)](const Value& v, const ReadContext& c) -> std::expected<void, Error> {
      auto read = reader(v, c);
      if (!read) return std::unexpected(std::move(read.error()));
      out = std::move(*read);
      return {};
    };
  }

  StructReader& add(Names names, Presence presence, Store store) {
    fields_.push_back({names.all(), presence, std::move(store)});
    return *this;
  }

  std::expected<void, Error> read_members(const Object& object);
  std::expected<void, Error> read_positional(const Array& array);
  std::vector<std::string_view> accepted_names() const;

  const Value& value_;
  std::string expected_;
  ReadContext context_;
  bool deny_unknown_ = false;
  std::vector<Field> fields_;
};

}  // namespace korvell::platform::json
