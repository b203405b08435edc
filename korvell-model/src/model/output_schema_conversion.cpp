#include "model/output_schema_conversion.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "model/output_schema.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

using Definitions = std::map<std::string, json::Value>;

constexpr std::array<std::string_view, 25> kDroppedKeywords = {"format",
                                                               "pattern",
                                                               "minLength",
                                                               "maxLength",
                                                               "minimum",
                                                               "maximum",
                                                               "exclusiveMinimum",
                                                               "exclusiveMaximum",
                                                               "minItems",
                                                               "maxItems",
                                                               "uniqueItems",
                                                               "minProperties",
                                                               "maxProperties",
                                                               "multipleOf",
                                                               "default",
                                                               "title",
                                                               "examples",
                                                               "$schema",
                                                               "$id",
                                                               "$comment",
                                                               "readOnly",
                                                               "writeOnly",
                                                               "deprecated",
                                                               "contentEncoding",
                                                               "contentMediaType"};

ModelError schema_error(std::string reason) { return ModelError::InvalidArgument{"schema", std::move(reason)}; }

// Reads a schema value: none for absent, null or blank text; text is parsed.
ModelResult<std::optional<json::Value>> read_schema_value(const json::Value* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_object()) return std::optional<json::Value>(*value);
  if (const auto* text = value->if_string()) {
    if (trim_unicode(*text).empty()) return std::nullopt;
    auto parsed = json::parse(*text);
    if (!parsed) return std::unexpected(schema_error("the schema is not valid JSON"));
    return std::optional<json::Value>(std::move(*parsed));
  }
  return std::unexpected(schema_error("the schema must be a JSON object"));
}

ModelResult<void> resolve_references(json::Value& value, const Definitions& table, std::vector<std::string>& stack) {
  if (value.is_array()) {
    for (auto& entry : value.as_array()) {
      if (auto ok = resolve_references(entry, table, stack); !ok) return ok;
    }
    return {};
  }
  if (!value.is_object()) return {};
  auto& object = value.as_object();
  const auto* ref = object.find("$ref");
  if (ref == nullptr || !ref->is_string()) {
    for (auto& [_, member] : object) {
      if (auto ok = resolve_references(member, table, stack); !ok) return ok;
    }
    return {};
  }
  const std::string reference = ref->as_string();
  const auto definition = table.find(reference);
  if (definition == table.end()) {
    return std::unexpected(schema_error("\"" + reference + "\" is not defined in the schema"));
  }
  if (std::find(stack.begin(), stack.end(), reference) != stack.end()) {
    return std::unexpected(schema_error("\"" + reference + "\" refers to itself"));
  }
  std::optional<json::Value> description;
  if (const auto* d = object.find("description")) description = *d;
  json::Value replacement = definition->second;
  if (replacement.is_object() && description) replacement.as_object().set("description", std::move(*description));
  value = std::move(replacement);
  stack.push_back(reference);
  auto ok = resolve_references(value, table, stack);
  stack.pop_back();
  return ok;
}

bool is_optional_value(const json::Value& schema) {
  const auto* any_of = schema.get("anyOf");
  if (any_of == nullptr || !any_of->is_array() || any_of->as_array().size() != 2) return false;
  const json::Value null_schema = json::Object{{"type", "null"}};
  return std::count(any_of->as_array().begin(), any_of->as_array().end(), null_schema) == 1;
}

// Wraps `node` as {"anyOf":[node,{"type":"null"}]}, its description moved beside it.
void make_optional(json::Value& node) {
  std::optional<json::Value> description;
  if (node.is_object()) {
    if (auto* d = node.as_object().find("description")) {
      description = std::move(*d);
      node.as_object().erase("description");
    }
  }
  json::Object wrapper{{"anyOf", json::Array{std::move(node), json::Object{{"type", "null"}}}}};
  if (description) wrapper.set("description", std::move(*description));
  node = std::move(wrapper);
}

void normalize_dialect(json::Value& node) {
  if (!node.is_object()) return;
  auto& object = node.as_object();
  for (auto keyword : kDroppedKeywords) object.erase(keyword);
  if (const auto* additional = object.find("additionalProperties")) {
    if (!(additional->is_bool() && !additional->as_bool())) object.erase("additionalProperties");
  }
  if (auto* constant = object.find("const")) {
    std::optional<std::string> text;
    if (constant->is_string()) text = constant->as_string();
    object.erase("const");
    if (text && !object.contains("enum")) object.set("enum", json::Array{json::Value(*text)});
  }
  if (auto* type = object.find("type"); type != nullptr && type->is_array()) {
    std::vector<std::string> names;
    for (const auto& entry : type->as_array()) {
      if (entry.is_string()) names.push_back(entry.as_string());
    }
    const auto nulls = std::count(names.begin(), names.end(), "null");
    if (names.size() == 2 && nulls == 1) {
      *type = json::Value(names[0] == "null" ? names[1] : names[0]);
      if (auto* choices = object.find("enum"); choices != nullptr && choices->is_array()) {
        auto& list = choices->as_array();
        list.erase(std::remove_if(list.begin(), list.end(), [](const json::Value& v) { return v.is_null(); }),
                   list.end());
      }
      normalize_dialect(node);
      make_optional(node);
      return;
    }
  }
  if (!object.contains("type") && !object.contains("anyOf")) {
    const auto* choices = object.find("enum");
    const bool text_choices = choices != nullptr && choices->is_array() &&
                              std::all_of(choices->as_array().begin(), choices->as_array().end(),
                                          [](const json::Value& v) { return v.is_string(); });
    if (text_choices) {
      object.set("type", "string");
    } else if (object.contains("properties")) {
      object.set("type", "object");
    } else if (object.contains("items")) {
      object.set("type", "array");
    }
  }
  if (auto* items = object.find("items")) normalize_dialect(*items);
  if (auto* any_of = object.find("anyOf"); any_of != nullptr && any_of->is_array()) {
    for (auto& entry : any_of->as_array()) normalize_dialect(entry);
  }
  std::vector<std::string> required;
  if (const auto* list = object.find("required"); list != nullptr && list->is_array()) {
    for (const auto& entry : list->as_array()) {
      if (entry.is_string()) required.push_back(entry.as_string());
    }
  }
  if (auto* properties = object.find("properties"); properties != nullptr && properties->is_object()) {
    json::Array names;
    for (auto& [name, schema] : properties->as_object()) {
      normalize_dialect(schema);
      const bool listed = std::find(required.begin(), required.end(), name) != required.end();
      if (!listed && !is_optional_value(schema)) make_optional(schema);
      names.emplace_back(name);
    }
    object.set("required", std::move(names));
  }
}

ModelResult<json::Value> convert(json::Value copy) {
  if (copy.is_object()) {
    Definitions table;
    for (std::string_view section : {"$defs", "definitions"}) {
      auto* defs = copy.as_object().find(section);
      if (defs == nullptr) continue;
      if (defs->is_object()) {
        for (const auto& [name, definition] : defs->as_object()) {
          table.insert_or_assign("#/" + std::string(section) + "/" + name, definition);
        }
      }
      copy.as_object().erase(section);
    }
    std::vector<std::string> stack;
    if (auto ok = resolve_references(copy, table, stack); !ok) return std::unexpected(std::move(ok.error()));
  }
  normalize_dialect(copy);
  return validate_output_schema(copy);
}

ModelResult<std::optional<json::Value>> admit(std::optional<json::Value> schema) {
  if (!schema) return std::nullopt;
  if (auto direct = validate_output_schema(*schema)) return std::optional<json::Value>(std::move(*direct));
  auto converted = convert(std::move(*schema));
  if (converted) return std::optional<json::Value>(std::move(*converted));
  const auto* failure = converted.error().get_if<ModelError::InvalidArgument>();
  if (failure == nullptr) return std::unexpected(std::move(converted.error()));
  return std::unexpected(
      schema_error("this column's saved schema cannot run (" + failure->reason + "); edit this column's fields"));
}

}  // namespace

ModelResult<std::optional<json::Value>> output_schema_from_json_schema(const json::Value& inputs) {
  auto schema = read_schema_value(inputs.get("schema"));
  if (!schema) return std::unexpected(std::move(schema.error()));
  return admit(std::move(*schema));
}

ModelResult<std::optional<json::Value>> output_schema_from_inputs(const InputMap& inputs,
                                                                  std::string_view schema_input) {
  const auto it = inputs.find(std::string(schema_input));
  if (it == inputs.end()) return std::nullopt;
  const auto* literal = std::get_if<InputBinding::Value>(&it->second.kind);
  if (literal == nullptr) return std::nullopt;
  auto schema = read_schema_value(&literal->value);
  if (!schema) return std::unexpected(std::move(schema.error()));
  return admit(std::move(*schema));
}

}  // namespace korvell::model
