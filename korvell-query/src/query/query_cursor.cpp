#include "query/query_cursor.hpp"

#include <cmath>

#include "platform/encoding/base64.hpp"
#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "query/filter/field_value_sql.hpp"

namespace korvell::query {

namespace json = platform::json;
using model::ModelError;
using model::ModelResult;

namespace {

auto refuse() { return std::unexpected(ModelError::invalid_value("cursor")); }

bool is_digest(std::string_view text) {
  if (text.size() != kTextReferenceChars) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

ModelResult<void> check_cursor(const QueryCursor& cursor) {
  if (cursor.query_position < 0) return refuse();
  if (cursor.sort_values.size() > kMaxCursorSortValues) return refuse();
  if (!is_plain_identifier(cursor.record_id)) return std::unexpected(ModelError::invalid_value("record"));
  for (const auto& value : cursor.sort_values) {
    if (const auto* n = value.get_if<WireValue::Number>(); n && !std::isfinite(n->value)) return refuse();
    if (const auto* t = value.get_if<WireValue::Text>(); t && t->value.size() > kMaxCursorTextBytes) return refuse();
    if (const auto* r = value.get_if<WireValue::TextReference>(); r && !is_digest(r->digest)) return refuse();
  }
  return {};
}

std::uint8_t version_of(const std::vector<WireValue>& values) {
  for (const auto& v : values) {
    if (v.is<WireValue::TextReference>()) return 2;
  }
  return 1;
}

void write_value(std::string& out, const WireValue& value) {
  if (value.is<WireValue::Null>()) {
    out += R"({"kind":"null"})";
  } else if (const auto* t = value.get_if<WireValue::Text>()) {
    out += R"({"kind":"text","value":)";
    json::write_string(out, t->value);
    out += '}';
  } else if (const auto* r = value.get_if<WireValue::TextReference>()) {
    out += R"({"kind":"text_reference","value":)";
    json::write_string(out, r->digest);
    out += '}';
  } else if (const auto* n = value.get_if<WireValue::Number>()) {
    out += R"({"kind":"number","value":)" + cursor_number_text(n->value) + "}";
  } else if (const auto* b = value.get_if<WireValue::Boolean>()) {
    out += b->value ? R"({"kind":"boolean","value":true})" : R"({"kind":"boolean","value":false})";
  }
}

// The members of an object in the listed order, each required unless marked
// optional; an array of the member values in that order stands for the same.
// Unknown and repeated members are refused.
std::optional<std::vector<const json::Value*>> members_of(const json::Value& value,
                                                          std::initializer_list<std::string_view> names,
                                                          std::size_t required) {
  std::vector<const json::Value*> out(names.size(), nullptr);
  if (const auto* array = value.if_array()) {
    if (array->size() != names.size()) return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i) out[i] = &(*array)[i];
    return out;
  }
  const auto* object = value.if_object();
  if (object == nullptr) return std::nullopt;
  for (const auto& member : *object) {
    std::size_t i = 0;
    for (auto name : names) {
      if (name == member.first) break;
      ++i;
    }
    if (i == names.size() || out[i] != nullptr) return std::nullopt;
    out[i] = &member.second;
  }
  for (std::size_t i = 0; i < required; ++i) {
    if (out[i] == nullptr) return std::nullopt;
  }
  return out;
}

std::optional<WireValue> read_value(const json::Value& element) {
  auto members = members_of(element, {"kind", "value"}, 1);
  if (!members || !(*members)[0]->is_string()) return std::nullopt;
  const std::string& kind = (*members)[0]->as_string();
  const json::Value* v = (*members)[1];
  const bool absent = v == nullptr || v->is_null();
  if (kind == "null") {
    if (!absent) return std::nullopt;
    return WireValue(WireValue::Null{});
  }
  if (absent) return std::nullopt;
  if (kind == "text") {
    if (!v->is_string()) return std::nullopt;
    return WireValue(WireValue::Text{v->as_string()});
  }
  if (kind == "text_reference") {
    if (!v->is_string() || !is_digest(v->as_string())) return std::nullopt;
    return WireValue(WireValue::TextReference{v->as_string()});
  }
  if (kind == "number") {
    if (!v->is_number()) return std::nullopt;
    const double d = v->as_number().as_f64();
    if (!std::isfinite(d)) return std::nullopt;
    return WireValue(WireValue::Number{d});
  }
  if (kind == "boolean") {
    if (!v->is_bool()) return std::nullopt;
    return WireValue(WireValue::Boolean{v->as_bool()});
  }
  return std::nullopt;
}

}  // namespace

std::string cursor_number_text(double value) {
  // The JSON writer's shortest form, with the exponent's sign always written.
  auto number = json::Number::from_double(value);
  if (!number) return {};
  std::string text = number->text();
  if (const auto e = text.find('e'); e != std::string::npos && text[e + 1] != '-') text.insert(e + 1, "+");
  return text;
}

ModelResult<std::optional<std::string>> encode_query_cursor(const QueryCursor& cursor) {
  if (auto ok = check_cursor(cursor); !ok) return std::unexpected(ok.error());
  std::string text = R"({"v":)" + std::to_string(version_of(cursor.sort_values)) + R"(,"after":{"query_position":)" +
                     std::to_string(cursor.query_position) + R"(,"sort_values":[)";
  for (std::size_t i = 0; i < cursor.sort_values.size(); ++i) {
    if (i > 0) text += ',';
    write_value(text, cursor.sort_values[i]);
  }
  text += R"(],"record_id":)";
  json::write_string(text, cursor.record_id);
  text += "}}";
  // The length is known before encoding: 4 characters per 3 bytes, plus 2 or 3.
  const std::size_t chars = text.size() / 3 * 4 + (text.size() % 3 == 0 ? 0 : text.size() % 3 + 1);
  if (chars > kMaxCursorChars) return std::optional<std::string>();
  return std::optional<std::string>(
      platform::encoding::base64_encode(platform::as_bytes(text), platform::encoding::Base64::url_safe_no_pad));
}

ModelResult<QueryCursor> read_query_cursor(std::string_view text) {
  if (text.size() > kMaxCursorChars) return refuse();
  auto bytes = platform::encoding::base64_decode(text, platform::encoding::Base64::url_safe_no_pad);
  if (!bytes) return refuse();
  const std::string_view body = platform::as_text(*bytes);
  auto parsed = json::parse(body, json::ReadOptions{json::DuplicateMembers::Refuse});
  if (!parsed) return refuse();
  auto envelope = members_of(*parsed, {"v", "after"}, 2);
  if (!envelope) return refuse();
  const json::Value& v = *(*envelope)[0];
  if (!v.is_number()) return refuse();
  auto version = v.as_number().as_u64();
  if (!version || *version > 255) return refuse();
  auto after = members_of(*(*envelope)[1], {"query_position", "sort_values", "record_id"}, 3);
  if (!after) return refuse();
  const json::Value& position = *(*after)[0];
  const json::Value& values = *(*after)[1];
  const json::Value& record_id = *(*after)[2];
  if (!position.is_number() || !values.is_array() || !record_id.is_string()) return refuse();
  auto query_position = position.as_number().as_i64();
  if (!query_position) return refuse();
  QueryCursor cursor;
  cursor.query_position = *query_position;
  cursor.record_id = record_id.as_string();
  for (const auto& element : values.as_array()) {
    auto value = read_value(element);
    if (!value) return refuse();
    cursor.sort_values.push_back(std::move(*value));
  }
  if (*version != version_of(cursor.sort_values)) return refuse();
  if (auto ok = check_cursor(cursor); !ok) return std::unexpected(ok.error());
  return cursor;
}

}  // namespace korvell::query
