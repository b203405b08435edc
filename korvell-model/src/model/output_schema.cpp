#include "model/output_schema.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/json/write.hpp"
#include "platform/unicode/text_length.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 7> kTypeNames = {"string", "number", "integer", "boolean",
                                                        "object", "array",  "null"};
constexpr std::array<std::string_view, 7> kAnswerWords = {
    "text", "a number", "a whole number", "true or false", "an object", "a list", "null"};
constexpr std::array<std::string_view, 21> kUnsupportedKeywords = {"$ref",
                                                                   "$defs",
                                                                   "definitions",
                                                                   "oneOf",
                                                                   "allOf",
                                                                   "not",
                                                                   "pattern",
                                                                   "format",
                                                                   "minLength",
                                                                   "maxLength",
                                                                   "minimum",
                                                                   "maximum",
                                                                   "exclusiveMinimum",
                                                                   "exclusiveMaximum",
                                                                   "minItems",
                                                                   "maxItems",
                                                                   "minProperties",
                                                                   "maxProperties",
                                                                   "multipleOf",
                                                                   "const",
                                                                   "default"};
constexpr std::array<std::string_view, 7> kAllowedMembers = {
    "type", "enum", "items", "required", "properties", "description", "additionalProperties"};

ModelError schema_error(std::string reason) { return ModelError::InvalidArgument{"schema", std::move(reason)}; }
ModelError answer_error(std::string reason) { return ModelError::InvalidArgument{"answer", std::move(reason)}; }

std::string where(std::string_view path) {
  if (path.empty()) return "the schema";
  return "field " + std::string(path);
}

bool is_null_schema(const json::Value& v) {
  const auto* type = v.get("type");
  return type != nullptr && type->is_string() && type->as_string() == "null";
}

bool is_valid_field_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxOutputFieldNameChars) return false;
  if (name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The inner schema of an optional value: the entry of a two-entry "anyOf"
// that is not {"type":"null"}, when exactly one entry is.
const json::Value* optional_inner(const json::Value& schema) {
  const auto* any_of = schema.get("anyOf");
  if (any_of == nullptr || !any_of->is_array() || any_of->as_array().size() != 2) return nullptr;
  const auto& entries = any_of->as_array();
  const bool first_null = entries[0].is_object() && is_null_schema(entries[0]);
  const bool second_null = entries[1].is_object() && is_null_schema(entries[1]);
  if (first_null == second_null) return nullptr;
  return first_null ? &entries[1] : &entries[0];
}

struct Counters {
  std::size_t values = 0;
  std::size_t optionals = 0;
};

ModelResult<void> check_node(json::Value& node, const std::string& path, std::size_t depth, Counters& counters);

ModelResult<void> check_optional(json::Value& node, const std::string& path, std::size_t depth, Counters& counters) {
  const std::string w = where(path);
  for (const auto& [name, _] : node.as_object()) {
    if (name != "anyOf" && name != "description") {
      return std::unexpected(schema_error(w + R"(: anyOf stands alone, as [type, {"type": "null"}])"));
    }
  }
  const json::Value* inner = optional_inner(node);
  if (inner == nullptr || (inner->is_object() && inner->as_object().contains("anyOf"))) {
    return std::unexpected(schema_error(w + R"(: anyOf is only for an optional value, [type, {"type": "null"}])"));
  }
  ++counters.optionals;
  json::Value edited = *inner;
  if (auto ok = check_node(edited, path, depth, counters); !ok) return ok;
  node.as_object().set("anyOf", json::Array{std::move(edited), json::Object{{"type", "null"}}});
  return {};
}

ModelResult<void> check_object(json::Value& node, const std::string& path, std::size_t depth, Counters& counters) {
  const std::string w = where(path);
  auto& object = node.as_object();
  if (const auto* additional = object.find("additionalProperties")) {
    if (!additional->is_bool() || additional->as_bool()) {
      return std::unexpected(schema_error(w + ": additionalProperties must be false"));
    }
  } else {
    object.set("additionalProperties", false);
  }
  auto* properties = object.find("properties");
  if (properties == nullptr || !properties->is_object() || properties->as_object().empty()) {
    return std::unexpected(schema_error(w + " needs at least one property"));
  }
  std::vector<std::string> names;
  for (auto& [name, schema] : properties->as_object()) {
    if (!is_valid_field_name(name)) {
      return std::unexpected(schema_error("\"" + name +
                                          "\" is not a valid field name: lowercase letters, digits and _, starting "
                                          "with a letter, 40 at most"));
    }
    if (auto ok = check_node(schema, path + "/" + name, depth + 1, counters); !ok) return ok;
    names.push_back(name);
  }
  if (const auto* required = object.find("required")) {
    if (!required->is_array()) return std::unexpected(schema_error(w + ": required is a list of names"));
    const auto& list = required->as_array();
    std::size_t texts = 0;
    for (const auto& entry : list) texts += entry.is_string() ? 1 : 0;
    bool all_listed = list.size() == texts && texts == names.size();
    for (const auto& name : names) {
      if (!all_listed) break;
      all_listed = std::find(list.begin(), list.end(), json::Value(name)) != list.end();
    }
    if (!all_listed) {
      return std::unexpected(
          schema_error(w + ": required must list every property once; make an optional one nullable"));
    }
  } else {
    json::Array list;
    for (const auto& name : names) list.emplace_back(name);
    object.set("required", std::move(list));
  }
  return {};
}

ModelResult<void> check_node(json::Value& node, const std::string& path, std::size_t depth, Counters& counters) {
  const std::string w = where(path);
  if (depth > kMaxOutputSchemaDepth) return std::unexpected(schema_error(w + " is nested too deep (3 levels at most)"));
  if (!node.is_object()) return std::unexpected(schema_error(w + " must be a schema object"));
  const auto& object = node.as_object();
  for (auto keyword : kUnsupportedKeywords) {
    if (object.contains(keyword)) {
      return std::unexpected(schema_error(w + ": \"" + std::string(keyword) + "\" is not supported"));
    }
  }
  if (const auto* description = object.find("description")) {
    if (!description->is_string() ||
        platform::unicode::char_count(description->as_string()) > kMaxOutputDescriptionChars) {
      return std::unexpected(schema_error(w + ": a description is text of 300 characters at most"));
    }
  }
  if (object.contains("anyOf")) return check_optional(node, path, depth, counters);
  for (const auto& [name, _] : object) {
    if (std::find(kAllowedMembers.begin(), kAllowedMembers.end(), name) == kAllowedMembers.end()) {
      return std::unexpected(schema_error(w + ": \"" + name + "\" is not supported"));
    }
  }
  const auto* type_value = object.find("type");
  if (type_value == nullptr || !(type_value->is_string() || type_value->is_array())) {
    return std::unexpected(schema_error(w + " needs a type"));
  }
  if (type_value->is_array()) {
    return std::unexpected(
        schema_error(w + R"(: write an optional value as anyOf [type, {"type": "null"}], not a type list)"));
  }
  const auto type = schema_type_from_name(type_value->as_string());
  if (!type) {
    return std::unexpected(schema_error(w + ": type \"" + type_value->as_string() +
                                        "\" is not one of string, number, integer, boolean, object, array, null"));
  }
  if (const auto* choices = object.find("enum")) {
    bool ok = *type == SchemaType::String && choices->is_array() && !choices->as_array().empty();
    if (ok) {
      for (const auto& c : choices->as_array()) ok = ok && c.is_string();
    }
    if (!ok) return std::unexpected(schema_error(w + ": enum is a list of text choices on a string"));
    if (choices->as_array().size() > kMaxOutputEnumChoices) {
      return std::unexpected(schema_error(w + ": enum has more than 50 choices"));
    }
  }
  if (*type == SchemaType::Object) {
    if (object.contains("items")) return std::unexpected(schema_error(w + ": items belongs on an array"));
    return check_object(node, path, depth, counters);
  }
  if (object.contains("properties") || object.contains("required") || object.contains("additionalProperties")) {
    return std::unexpected(schema_error(w + ": properties belong on an object"));
  }
  if (*type == SchemaType::Array) {
    auto* items = node.as_object().find("items");
    if (items == nullptr || !items->is_object()) {
      return std::unexpected(schema_error(w + ": an array needs one items schema"));
    }
    return check_node(*items, path + "/*", depth + 1, counters);
  }
  if (object.contains("items")) return std::unexpected(schema_error(w + ": items belongs on an array"));
  ++counters.values;
  return {};
}

std::string answer_where(std::string_view path) {
  if (path.empty()) return "the answer";
  return "answer field " + std::string(path);
}

bool is_whole_number(const json::Number& n) {
  if (n.as_i64() || n.as_u64()) return true;
  const double d = n.as_f64();
  return std::isfinite(d) && std::trunc(d) == d;
}

// The kind of an output field's (inner) schema; required false when optional.
std::optional<OutputField> field_of(const json::Object& properties, const std::string& name) {
  const auto* schema = properties.find(name);
  if (schema == nullptr) return std::nullopt;
  OutputField field{name, true, SchemaType::String};
  if (schema->is_object() && schema->as_object().contains("anyOf")) {
    const auto* inner = optional_inner(*schema);
    if (inner == nullptr) return std::nullopt;
    schema = inner;
    field.required = false;
  }
  const auto* type = schema->get("type");
  if (type == nullptr || !type->is_string()) return std::nullopt;
  const auto kind = schema_type_from_name(type->as_string());
  if (!kind) return std::nullopt;
  field.kind = *kind;
  return field;
}

}  // namespace

std::string_view schema_type_name(SchemaType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

std::optional<SchemaType> schema_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (kTypeNames[i] == name) return static_cast<SchemaType>(i);
  }
  return std::nullopt;
}

std::string_view schema_type_answer_word(SchemaType type) { return kAnswerWords[static_cast<std::size_t>(type)]; }

ModelResult<json::Value> validate_output_schema(const json::Value& schema) {
  if (json::write(schema).size() > kMaxOutputSchemaBytes) {
    return std::unexpected(schema_error("the schema is larger than 8 KiB"));
  }
  const auto* type = schema.get("type");
  if (type == nullptr || !type->is_string() || type->as_string() != "object") {
    return std::unexpected(schema_error(R"(the schema must be an object ("type": "object"))"));
  }
  json::Value copy = schema;
  Counters counters;
  if (auto ok = check_node(copy, "", 0, counters); !ok) return std::unexpected(std::move(ok.error()));
  if (counters.values > kMaxOutputSchemaValues) {
    return std::unexpected(schema_error("the schema has more than 30 values"));
  }
  if (counters.optionals > kMaxOutputSchemaOptionals) {
    return std::unexpected(schema_error("the schema has more than 16 optional (nullable) values"));
  }
  return copy;
}

ModelResult<void> validate_output_answer(const json::Value& schema_in, const json::Value& answer,
                                         std::string_view path) {
  const json::Value* schema = &schema_in;
  if (answer.is_null()) {
    if (schema->is_object() && schema->as_object().contains("anyOf")) return {};
  } else {
    while (schema->is_object() && schema->as_object().contains("anyOf")) {
      schema = optional_inner(*schema);
      if (schema == nullptr) return std::unexpected(answer_error("the schema is not v1"));
    }
  }
  const auto* type_value = schema->get("type");
  const auto type =
      type_value != nullptr && type_value->is_string() ? schema_type_from_name(type_value->as_string()) : std::nullopt;
  if (!type) return std::unexpected(answer_error("the schema is not v1"));
  auto wrong_kind = [&] {
    return std::unexpected(
        answer_error(answer_where(path) + " should be " + std::string(schema_type_answer_word(*type))));
  };
  switch (*type) {
    case SchemaType::String: {
      if (!answer.is_string()) return wrong_kind();
      const auto* choices = schema->get("enum");
      if (choices != nullptr && choices->is_array()) {
        const auto& list = choices->as_array();
        if (std::find(list.begin(), list.end(), answer) == list.end()) {
          return std::unexpected(answer_error("answer field " + std::string(path) + " is not one of its choices"));
        }
      }
      return {};
    }
    case SchemaType::Number:
      return answer.is_number() ? ModelResult<void>{} : wrong_kind();
    case SchemaType::Integer:
      return answer.is_number() && is_whole_number(answer.as_number()) ? ModelResult<void>{} : wrong_kind();
    case SchemaType::Boolean:
      return answer.is_bool() ? ModelResult<void>{} : wrong_kind();
    case SchemaType::Null:
      return answer.is_null() ? ModelResult<void>{} : wrong_kind();
    case SchemaType::Object: {
      if (!answer.is_object()) return wrong_kind();
      static const json::Object kNoProperties;
      const auto* props_value = schema->get("properties");
      const json::Object& properties =
          props_value != nullptr && props_value->is_object() ? props_value->as_object() : kNoProperties;
      for (const auto& [name, _] : answer.as_object()) {
        if (!properties.contains(name)) {
          return std::unexpected(answer_error("the answer has an extra field " + std::string(path) + "/" + name));
        }
      }
      for (const auto& [name, property] : properties) {
        const std::string child = std::string(path) + "/" + name;
        const auto* member = answer.as_object().find(name);
        if (member == nullptr) return std::unexpected(answer_error("the answer is missing field " + child));
        if (auto ok = validate_output_answer(property, *member, child); !ok) return ok;
      }
      return {};
    }
    case SchemaType::Array: {
      if (!answer.is_array()) return wrong_kind();
      const auto* items = schema->get("items");
      if (items == nullptr) return std::unexpected(answer_error("the schema is not v1"));
      const std::string child = std::string(path) + "/*";
      for (const auto& entry : answer.as_array()) {
        if (auto ok = validate_output_answer(*items, entry, child); !ok) return ok;
      }
      return {};
    }
  }
  return {};
}

ModelResult<json::Value> validate_output_schema_fields(const std::vector<OutputField>& fields) {
  if (fields.empty()) return std::unexpected(schema_error("add at least one field"));
  json::Object properties;
  json::Array required;
  for (const auto& field : fields) {
    const bool simple = field.kind == SchemaType::String || field.kind == SchemaType::Number ||
                        field.kind == SchemaType::Integer || field.kind == SchemaType::Boolean;
    if (!simple) {
      return std::unexpected(schema_error(
          "field " + field.name + ": pick text, number, whole number or true/false; write nested fields as JSON"));
    }
    if (properties.contains(field.name))
      return std::unexpected(schema_error("field " + field.name + " is listed twice"));
    json::Value leaf = json::Object{{"type", schema_type_name(field.kind)}};
    if (!field.required) leaf = json::Object{{"anyOf", json::Array{std::move(leaf), json::Object{{"type", "null"}}}}};
    properties.append(field.name, std::move(leaf));
    required.emplace_back(field.name);
  }
  json::Object schema{{"type", "object"},
                      {"properties", std::move(properties)},
                      {"required", std::move(required)},
                      {"additionalProperties", false}};
  return validate_output_schema(schema);
}

std::optional<std::vector<OutputField>> output_fields_of_schema(const json::Object& properties,
                                                                const std::vector<std::string>& names) {
  std::vector<OutputField> out;
  for (const auto& name : names) {
    auto field = field_of(properties, name);
    if (!field) return std::nullopt;
    out.push_back(std::move(*field));
  }
  return out;
}

std::vector<std::pair<std::string, SchemaType>> output_field_kinds(const json::Object* properties,
                                                                   const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, SchemaType>> out;
  if (properties == nullptr) return out;
  for (const auto& name : names) {
    if (auto field = field_of(*properties, name)) out.emplace_back(name, field->kind);
  }
  return out;
}

}  // namespace korvell::model
