#include "model/cell_value.hpp"

#include <array>
#include <cmath>

#include "model/date_time.hpp"
#include "model/enum_names.hpp"
#include "model/json_pointer_lookup.hpp"
#include "model/number_text.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 6> kCellKindNames = {"Null", "Text", "Number", "Boolean", "Date", "Json"};

// Integers beyond this magnitude lose digits as doubles.
constexpr std::uint64_t kMaxExactDoubleInteger = 9'007'199'254'740'992ULL;  // 2^53

std::optional<CellValue> number_to_cell(const json::Number& number) {
  if (number.is_integer_text()) {
    if (auto i = number.as_i64()) {
      std::uint64_t magnitude = *i < 0 ? 0 - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
      if (magnitude > kMaxExactDoubleInteger) return CellValue::text(number.text());
    } else if (auto u = number.as_u64()) {
      if (*u > kMaxExactDoubleInteger) return CellValue::text(number.text());
    }
  }
  double v = number.as_f64();
  if (!std::isfinite(v)) return std::nullopt;
  return CellValue::number(v);
}

}  // namespace

std::string_view cell_kind_name(CellKind kind) { return enum_name(kCellKindNames, kind); }

std::optional<CellValue> json_to_cell_value(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      return CellValue::null();
    case json::Kind::Boolean:
      return CellValue::boolean(value.as_bool());
    case json::Kind::String:
      return CellValue::text(value.as_string());
    case json::Kind::Array:
    case json::Kind::Object:
      return CellValue::json(json::write(value));
    case json::Kind::Number:
      return number_to_cell(value.as_number());
  }
  return std::nullopt;
}

std::string value_to_text(const CellValue& value) {
  switch (value.kind()) {
    case CellKind::Null:
      return "null";
    case CellKind::Text:
      return value.as_text();
    case CellKind::Json:
      return value.as_json();
    case CellKind::Boolean:
      return value.as_boolean() ? "true" : "false";
    case CellKind::Date:
      return format_utc_ms_iso8601(value.as_date());
    case CellKind::Number:
      return number_to_plain_text(value.as_number());
  }
  return {};
}

std::optional<CellValue> cell_value_at_json_pointer(CellValue value, std::string_view pointer) {
  const std::string* text = value.if_text_or_json();
  if (text == nullptr) return CellValue::null();
  auto parsed = json::parse(*text);
  if (!parsed) {
    if (value.is_json()) return std::nullopt;
    return CellValue::null();
  }
  const json::Value* found = lookup_json_pointer(*parsed, pointer);
  if (found == nullptr) return CellValue::null();
  auto cell = json_to_cell_value(*found);
  return cell ? std::move(*cell) : CellValue::null();
}

FieldReference split_field_reference(std::string_view text) {
  FieldReference out;
  if (!text.empty() && text.back() == '!') {
    text.remove_suffix(1);
    text = trim_unicode_end(text);
    out.required = true;
  }
  auto slash = text.find('/');
  if (slash == std::string_view::npos) {
    out.name = std::string(text);
    return out;
  }
  out.name = std::string(trim_unicode(text.substr(0, slash)));
  out.pointer = std::string(text.substr(slash));
  return out;
}

json::Value cell_value_to_tagged_json(const CellValue& value) {
  json::Object object;
  switch (value.kind()) {
    case CellKind::Null:
      return json::Value("Null");
    case CellKind::Text:
      object.set("Text", json::Value(value.as_text()));
      break;
    case CellKind::Number: {
      auto number = json::Number::from_double(value.as_number());
      object.set("Number", number ? json::Value(*number) : json::Value(nullptr));
      break;
    }
    case CellKind::Boolean:
      object.set("Boolean", json::Value(value.as_boolean()));
      break;
    case CellKind::Date:
      object.set("Date", json::Value(value.as_date()));
      break;
    case CellKind::Json:
      object.set("Json", json::Value(value.as_json()));
      break;
  }
  return json::Value(std::move(object));
}

std::string cell_value_to_tagged_text(const CellValue& value) { return json::write(cell_value_to_tagged_json(value)); }

std::optional<CellValue> cell_value_from_tagged_json(const json::Value& value) {
  if (const std::string* s = value.if_string()) {
    if (*s == "Null") return CellValue::null();
    return std::nullopt;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr || object->size() != 1) return std::nullopt;
  const auto& [key, payload] = *object->begin();
  auto kind = enum_from_name<CellKind>(kCellKindNames, key);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case CellKind::Null:
      if (payload.is_null()) return CellValue::null();
      return std::nullopt;
    case CellKind::Text:
      if (auto* s = payload.if_string()) return CellValue::text(*s);
      return std::nullopt;
    case CellKind::Json:
      if (auto* s = payload.if_string()) return CellValue::json(*s);
      return std::nullopt;
    case CellKind::Boolean:
      if (payload.is_bool()) return CellValue::boolean(payload.as_bool());
      return std::nullopt;
    case CellKind::Number: {
      std::optional<double> v;
      if (auto* n = payload.if_number()) v = n->as_f64();
      if (auto* s = payload.if_string()) v = parse_decimal_f64(*s);
      if (v && std::isfinite(*v)) return CellValue::number(*v);
      return std::nullopt;
    }
    case CellKind::Date: {
      std::optional<std::int64_t> ms;
      if (auto* n = payload.if_number()) ms = n->as_i64();
      if (auto* s = payload.if_string()) ms = parse_decimal_i64(*s);
      if (ms) return CellValue::date(*ms);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace korvell::model
