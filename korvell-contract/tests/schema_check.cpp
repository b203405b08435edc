#include "schema_check.hpp"

#include <re2/re2.h>

#include <string>

#include "platform/unicode/text_length.hpp"

namespace korvell::contract::testing {
namespace {

namespace json = platform::json;

bool has_type(const json::Value& instance, std::string_view type) {
  if (type == "object") return instance.is_object();
  if (type == "array") return instance.is_array();
  if (type == "string") return instance.is_string();
  if (type == "boolean") return instance.is_bool();
  if (type == "null") return instance.is_null();
  if (type == "number") return instance.is_number();
  if (type == "integer") {
    if (!instance.is_number()) return false;
    const double v = instance.as_number().as_f64();
    return v == static_cast<double>(static_cast<long long>(v));
  }
  return false;
}

bool check(const json::Value& root, const json::Value& schema, const json::Value& instance) {
  const json::Object* s = schema.if_object();
  if (s == nullptr) return schema.is_bool() ? schema.as_bool() : false;
  for (const auto& [keyword, value] : *s) {
    if (keyword == "$ref") {
      const std::string& ref = value.as_string();
      const std::string name = ref.substr(std::string_view("#/$defs/").size());
      const json::Value* target = root.get("$defs")->get(name);
      if (target == nullptr || !check(root, *target, instance)) return false;
    } else if (keyword == "not") {
      if (check(root, value, instance)) return false;
    } else if (keyword == "oneOf") {
      int matches = 0;
      for (const auto& alternative : value.as_array()) matches += check(root, alternative, instance);
      if (matches != 1) return false;
    } else if (keyword == "anyOf") {
      bool any = false;
      for (const auto& alternative : value.as_array()) any = any || check(root, alternative, instance);
      if (!any) return false;
    } else if (keyword == "type") {
      bool ok = false;
      if (value.is_string()) {
        ok = has_type(instance, value.as_string());
      } else {
        for (const auto& type : value.as_array()) ok = ok || has_type(instance, type.as_string());
      }
      if (!ok) return false;
    } else if (keyword == "enum") {
      bool found = false;
      for (const auto& option : value.as_array()) found = found || option == instance;
      if (!found) return false;
    } else if (keyword == "const") {
      if (!(value == instance)) return false;
    } else if (keyword == "pattern") {
      if (instance.is_string() && !RE2::PartialMatch(instance.as_string(), RE2(value.as_string()))) return false;
    } else if (keyword == "minLength" || keyword == "maxLength") {
      if (!instance.is_string()) continue;
      const std::size_t n = platform::unicode::char_count(instance.as_string());
      const auto bound = *value.as_number().as_u64();
      if (keyword == "minLength" ? n < bound : n > bound) return false;
    } else if (keyword == "minimum" || keyword == "maximum") {
      if (!instance.is_number()) continue;
      const double v = instance.as_number().as_f64();
      const double bound = value.as_number().as_f64();
      if (keyword == "minimum" ? v < bound : v > bound) return false;
    } else if (keyword == "minItems" || keyword == "maxItems") {
      if (!instance.is_array()) continue;
      const std::size_t n = instance.as_array().size();
      const auto bound = *value.as_number().as_u64();
      if (keyword == "minItems" ? n < bound : n > bound) return false;
    } else if (keyword == "uniqueItems") {
      if (!instance.is_array() || !value.as_bool()) continue;
      const auto& items = instance.as_array();
      for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
          if (items[i] == items[j]) return false;
        }
      }
    } else if (keyword == "items") {
      if (!instance.is_array()) continue;
      for (const auto& item : instance.as_array()) {
        if (!check(root, value, item)) return false;
      }
    } else if (keyword == "required") {
      if (!instance.is_object()) continue;
      for (const auto& name : value.as_array()) {
        if (!instance.as_object().contains(name.as_string())) return false;
      }
    } else if (keyword == "properties" || keyword == "additionalProperties") {
      if (!instance.is_object() || keyword == "additionalProperties") continue;
      const json::Value* additional = s->find("additionalProperties");
      for (const auto& [name, member] : instance.as_object()) {
        if (const json::Value* property = value.get(name)) {
          if (!check(root, *property, member)) return false;
        } else if (additional != nullptr && !check(root, *additional, member)) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool schema_accepts(const json::Value& schema, const json::Value& instance) { return check(schema, schema, instance); }

}  // namespace korvell::contract::testing
