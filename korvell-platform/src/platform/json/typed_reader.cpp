#include "platform/json/typed_reader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

namespace korvell::platform::json {

namespace {

// Whole numbers as serde_json reads them. From text, an integer that fits
// 64 bits is an integer (out of range of T: "invalid value: integer `N`")
// and anything else ("1.0", "1e2", "-0", 20 digits) a float (invalid type).
// From a kept document the text must parse as T, else "invalid number".
template <typename T>
std::expected<T, Error> read_integer(const Value& value, const ReadContext& context, std::string_view expected) {
  const Number* number = value.if_number();
  if (number == nullptr) {
    return std::unexpected(invalid_type(describe_unexpected(value), expected, context.place_of(value)));
  }
  const Position at = context.place(value.position());
  constexpr auto min = std::numeric_limits<T>::min();
  constexpr auto max = std::numeric_limits<T>::max();
  std::optional<std::int64_t> negative;
  std::optional<std::uint64_t> positive;
  if (number->text().starts_with('-')) {
    negative = number->as_i64();
  } else {
    positive = number->as_u64();
  }
  if (context.source == Source::Document) {
    if (positive && *positive <= static_cast<std::uint64_t>(max)) return static_cast<T>(*positive);
    if (negative && std::is_signed_v<T> && *negative >= static_cast<std::int64_t>(min)) {
      return static_cast<T>(*negative);
    }
    return std::unexpected(invalid_number(at));
  }
  if (negative == 0) negative.reset();  // serde_json reads "-0" as a float
  if (positive) {
    if (*positive <= static_cast<std::uint64_t>(max)) return static_cast<T>(*positive);
    return std::unexpected(invalid_value(describe_integer(number->text()), expected, at));
  }
  if (negative) {
    if (std::is_signed_v<T> && *negative >= static_cast<std::int64_t>(min)) return static_cast<T>(*negative);
    return std::unexpected(invalid_value(describe_integer(number->text()), expected, at));
  }
  return std::unexpected(invalid_type(describe_float(number->as_f64()), expected, at));
}

std::string with_elements(std::string_view expected, std::size_t count) {
  return fmt::format("{} with {} element{}", expected, count, count == 1 ? "" : "s");
}

}  // namespace

Value last_members_kept(const Value& value) {
  Value out;
  if (const Array* array = value.if_array()) {
    Array copy;
    copy.reserve(array->size());
    for (const Value& v : *array) copy.push_back(last_members_kept(v));
    out = Value(std::move(copy));
  } else if (const Object* object = value.if_object()) {
    const auto& positions = object->name_positions();
    Object copy;
    std::vector<Position> copy_positions;
    std::unordered_map<std::string_view, std::size_t> index;
    std::size_t i = 0;
    for (const auto& [name, member] : *object) {
      const Position name_at = i < positions.size() ? positions[i] : Position{};
      ++i;
      auto [it, added] = index.emplace(name, copy.size());
      if (added) {
        copy.append(name, last_members_kept(member));
        copy_positions.push_back(name_at);
      } else {
        (copy.begin() + static_cast<std::ptrdiff_t>(it->second))->second = last_members_kept(member);
      }
    }
    if (!positions.empty()) copy.set_name_positions(std::move(copy_positions));
    out = Value(std::move(copy));
  } else {
    out = value;
  }
  out.set_position(value.position());
  out.set_start_position(value.start_position());
  return out;
}

Position ReadContext::place(Position p) const {
  if (source == Source::Document) return {};
  if (fixed_place) return *fixed_place;
  return p;
}

Position ReadContext::place_of(const Value& value) const {
  return place(value.is_array() || value.is_object() ? value.start_position() : value.position());
}

std::expected<std::string, Error> read_string(const Value& value, const ReadContext& context) {
  if (const std::string* s = value.if_string()) return *s;
  return std::unexpected(invalid_type(describe_unexpected(value), "a string", context.place_of(value)));
}

std::expected<bool, Error> read_bool(const Value& value, const ReadContext& context) {
  if (value.is_bool()) return value.as_bool();
  return std::unexpected(invalid_type(describe_unexpected(value), "a boolean", context.place_of(value)));
}

std::expected<std::uint64_t, Error> read_u64(const Value& value, const ReadContext& context) {
  return read_integer<std::uint64_t>(value, context, "u64");
}

std::expected<std::uint32_t, Error> read_u32(const Value& value, const ReadContext& context) {
  return read_integer<std::uint32_t>(value, context, "u32");
}

std::expected<std::uint16_t, Error> read_u16(const Value& value, const ReadContext& context) {
  return read_integer<std::uint16_t>(value, context, "u16");
}

std::expected<std::uint8_t, Error> read_u8(const Value& value, const ReadContext& context) {
  return read_integer<std::uint8_t>(value, context, "u8");
}

std::expected<std::int64_t, Error> read_i64(const Value& value, const ReadContext& context) {
  return read_integer<std::int64_t>(value, context, "i64");
}

std::expected<std::int32_t, Error> read_i32(const Value& value, const ReadContext& context) {
  return read_integer<std::int32_t>(value, context, "i32");
}

std::expected<double, Error> read_f64(const Value& value, const ReadContext& context) {
  const Number* number = value.if_number();
  if (number == nullptr)
    return std::unexpected(invalid_type(describe_unexpected(value), "f64", context.place_of(value)));
  const double d = number->as_f64();
  if (context.source == Source::Text && !std::isfinite(d)) {
    return std::unexpected(Error{"number out of range", context.place(value.position())});
  }
  return d;
}

std::expected<std::size_t, Error> read_variant_name(const Value& value, std::span<const std::string_view> names,
                                                    const ReadContext& context, std::string_view expected) {
  const std::string* name = value.if_string();
  if (name == nullptr)
    return std::unexpected(invalid_type(describe_unexpected(value), expected, context.place_of(value)));
  auto it = std::find(names.begin(), names.end(), *name);
  if (it == names.end()) return std::unexpected(unknown_variant(*name, names, context.place(value.position())));
  return static_cast<std::size_t>(it - names.begin());
}

std::expected<std::size_t, Error> read_variant_name(const Value& value, std::initializer_list<std::string_view> names,
                                                    const ReadContext& context, std::string_view expected) {
  return read_variant_name(value, std::span<const std::string_view>(names.begin(), names.size()), context, expected);
}

std::expected<External, Error> read_external(const Value& value, std::span<const std::string_view> variants,
                                             const ReadContext& context) {
  if (value.is_string()) {
    auto variant = read_variant_name(value, variants, context);
    if (!variant) return std::unexpected(std::move(variant.error()));
    return External{*variant, nullptr};
  }
  const Object* object = value.if_object();
  if (object != nullptr && object->size() == 1) {
    const auto& [name, payload] = object->members().front();
    auto it = std::find(variants.begin(), variants.end(), name);
    if (it == variants.end()) {
      const auto& positions = object->name_positions();
      return std::unexpected(
          unknown_variant(name, variants, context.place(positions.empty() ? Position{} : positions[0])));
    }
    return External{static_cast<std::size_t>(it - variants.begin()), &payload};
  }
  if (context.held()) {
    if (object != nullptr) {
      return std::unexpected(invalid_value("map", "map with a single key", context.place(value.position())));
    }
    return std::unexpected(invalid_type(describe_unexpected(value), "string or map", context.place_of(value)));
  }
  // serde_json's text reader expects a name right after "{" and "}" right
  // after the one member; other values do not start a variant at all.
  Position at = value.position();
  if (object != nullptr && !object->empty()) at = object->members().front().second.position();
  return std::unexpected(Error{"expected value", context.place(at)});
}

std::expected<External, Error> read_external(const Value& value, std::initializer_list<std::string_view> variants,
                                             const ReadContext& context) {
  return read_external(value, std::span<const std::string_view>(variants.begin(), variants.size()), context);
}

std::expected<Tagged, Error> read_tagged(const Value& value, std::string_view tag,
                                         std::span<const std::string_view> variants, std::string_view expected,
                                         const ReadContext& context) {
  Tagged out;
  // The whole value is taken in before its body is read, so faults in the
  // body are placed at its end.
  out.context = context;
  out.context.fixed_place = context.place(value.position());

  if (const Array* array = value.if_array()) {
    if (array->empty()) return std::unexpected(missing_field(tag, context.place(value.position())));
    auto variant = read_variant_name(array->front(), variants, context);
    if (!variant) return std::unexpected(std::move(variant.error()));
    out.variant = *variant;
    out.body = Array(array->begin() + 1, array->end());
    out.body.set_position(value.position());
    out.body.set_start_position(value.start_position());
    return out;
  }
  const Object* object = value.if_object();
  if (object == nullptr)
    return std::unexpected(invalid_type(describe_unexpected(value), expected, context.place_of(value)));

  const auto& positions = object->name_positions();
  std::optional<std::size_t> variant;
  Object body;
  std::vector<Position> body_positions;
  std::size_t i = 0;
  for (const auto& [name, member] : *object) {
    const Position name_at = i < positions.size() ? positions[i] : Position{};
    ++i;
    if (name != tag) {
      body.append(name, member);
      body_positions.push_back(name_at);
      continue;
    }
    if (variant) return std::unexpected(duplicate_field(tag, context.place(name_at)));
    auto read = read_variant_name(member, variants, context);
    if (!read) return std::unexpected(std::move(read.error()));
    variant = *read;
  }
  if (!variant) return std::unexpected(missing_field(tag, context.place(value.position())));
  out.variant = *variant;
  if (body_positions.size() == body.size() && !positions.empty()) body.set_name_positions(std::move(body_positions));
  out.body = std::move(body);
  out.body.set_position(value.position());
  out.body.set_start_position(value.start_position());
  return out;
}

std::expected<Tagged, Error> read_tagged(const Value& value, std::string_view tag,
                                         std::initializer_list<std::string_view> variants, std::string_view expected,
                                         const ReadContext& context) {
  return read_tagged(value, tag, std::span<const std::string_view>(variants.begin(), variants.size()), expected,
                     context);
}

StructReader::StructReader(const Value& value, std::string expected, ReadContext context)
    : value_(value), expected_(std::move(expected)), context_(context) {}

std::expected<void, Error> StructReader::read() {
  if (const Object* object = value_.if_object()) return read_members(*object);
  if (const Array* array = value_.if_array()) return read_positional(*array);
  return std::unexpected(invalid_type(describe_unexpected(value_), expected_, context_.place_of(value_)));
}

std::vector<std::string_view> StructReader::accepted_names() const {
  // Each member's names in byte order, the members in declaration order.
  std::vector<std::string_view> out;
  for (const Field& f : fields_) {
    const std::size_t first = out.size();
    out.insert(out.end(), f.names.begin(), f.names.end());
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  }
  return out;
}

std::expected<void, Error> StructReader::read_members(const Object& object) {
  const auto& positions = object.name_positions();
  std::vector<bool> seen(fields_.size(), false);
  std::size_t i = 0;
  for (const auto& [name, member] : object) {
    const Position name_at = context_.place(i < positions.size() ? positions[i] : Position{});
    ++i;
    auto field = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) {
      return std::find(f.names.begin(), f.names.end(), name) != f.names.end();
    });
    if (field == fields_.end()) {
      if (deny_unknown_) return std::unexpected(unknown_field(name, accepted_names(), name_at));
      continue;
    }
    const auto index = static_cast<std::size_t>(field - fields_.begin());
    if (seen[index]) return std::unexpected(duplicate_field(field->names.front(), name_at));
    seen[index] = true;
    if (auto stored = field->store(member, context_); !stored) return stored;
  }
  for (std::size_t f = 0; f < fields_.size(); ++f) {
    if (!seen[f] && fields_[f].presence == Presence::Required) {
      return std::unexpected(missing_field(fields_[f].names.front(), context_.place(value_.position())));
    }
  }
  return {};
}

std::expected<void, Error> StructReader::read_positional(const Array& array) {
  const std::size_t count = fields_.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (k < array.size()) {
      if (auto stored = fields_[k].store(array[k], context_); !stored) return stored;
    } else if (fields_[k].presence == Presence::Required) {
      // Reading stopped before the closing bracket.
      Position before_close = value_.position();
      if (before_close.column > 0) --before_close.column;
      return std::unexpected(
          invalid_length(array.size(), with_elements(expected_, count), context_.place(before_close)));
    }
  }
  if (array.size() > count) {
    return std::unexpected(invalid_length(array.size(), "fewer elements in array", context_.place(value_.position())));
  }
  return {};
}

}  // namespace korvell::platform::json
