#include "connector_kit/declared_binding.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "model/custom_http/request_values.hpp"
#include "model/json_pointer_lookup.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

// 2^53: the largest magnitude a double holds exactly.
constexpr double kMaxExactDouble = 9007199254740992.0;

std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> parse_double(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<bool> bool_of(const json::Value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_bool()) return value->as_bool();
  if (!value->is_string()) return std::nullopt;
  const std::string lowered = platform::unicode::ascii_lower(model::trim_unicode(value->as_string()));
  if (lowered == "true") return true;
  if (lowered == "false") return false;
  return std::nullopt;
}

json::Value string_list(std::vector<std::string> items) {
  json::Array array;
  for (auto& item : items) array.emplace_back(std::move(item));
  return array;
}

std::optional<json::Value> accepted_output(const json::Value& value, const OutputKind& kind) {
  return std::visit(
      [&](const auto& k) -> std::optional<json::Value> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, OutputText>) {
          if (value.is_string() && !value.as_string().empty()) return value;
        } else if constexpr (std::is_same_v<K, OutputNumber>) {
          if (value.is_number()) return value;
        } else if constexpr (std::is_same_v<K, OutputBool>) {
          if (value.is_bool()) return value;
        } else if constexpr (std::is_same_v<K, OutputArray>) {
          if (value.is_array()) return value;
        } else if constexpr (std::is_same_v<K, OutputId>) {
          if (value.is_number()) {
            if (auto n = integral_number_value(value.as_number())) return json::Value(std::to_string(*n));
          }
          if (value.is_string() && !value.as_string().empty()) return value;
        } else if constexpr (std::is_same_v<K, OutputAny>) {
          return value;
        } else if constexpr (std::is_same_v<K, OutputJoin>) {
          if (!value.is_array()) return std::nullopt;
          std::string joined;
          bool any = false;
          for (const auto& element : value.as_array()) {
            const json::Value* found = model::lookup_json_pointer(element, k.pointer);
            if (found == nullptr || !found->is_string() || found->as_string().empty()) continue;
            if (any) joined += ", ";
            joined += found->as_string();
            any = true;
          }
          if (any) return json::Value(std::move(joined));
        } else if constexpr (std::is_same_v<K, OutputBoolText>) {
          if (value.is_bool()) return json::Value(value.as_bool() ? k.when_true : k.when_false);
        }
        return std::nullopt;
      },
      kind);
}

}  // namespace

std::optional<std::string> trimmed_text_value(const json::Value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = model::trim_unicode(value->as_string());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::int64_t> integral_number_value(const json::Number& number) {
  if (auto exact = parse_i64(number.text())) return exact;
  const double value = number.as_f64();
  if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > kMaxExactDouble) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<json::Value> wire_value_for_kind(const json::Value* value, const WireKind& kind) {
  return std::visit(
      [&](const auto& k) -> std::optional<json::Value> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, WireText>) {
          if (auto text = trimmed_text_value(value)) return json::Value(std::move(*text));
        } else if constexpr (std::is_same_v<K, WireInteger>) {
          if (value != nullptr && value->is_number()) {
            if (auto n = integral_number_value(value->as_number())) return json::Value(*n);
          }
          if (value != nullptr && value->is_string()) {
            if (auto n = parse_i64(model::trim_unicode(value->as_string()))) return json::Value(*n);
          }
        } else if constexpr (std::is_same_v<K, WireNumber>) {
          std::optional<double> n;
          if (value != nullptr && value->is_number()) n = value->as_number().as_f64();
          if (value != nullptr && value->is_string()) n = parse_double(model::trim_unicode(value->as_string()));
          if (n && std::isfinite(*n)) {
            if (value->is_number()) return *value;
            if (auto number = json::Number::from_double(*n)) return json::Value(*number);
          }
        } else if constexpr (std::is_same_v<K, WireBool>) {
          if (auto b = bool_of(value)) return json::Value(*b);
        } else if constexpr (std::is_same_v<K, WireId>) {
          if (value != nullptr && value->is_number()) {
            if (auto n = integral_number_value(value->as_number())) return json::Value(std::to_string(*n));
          }
          if (auto text = trimmed_text_value(value)) return json::Value(std::move(*text));
        } else if constexpr (std::is_same_v<K, WireList>) {
          std::vector<std::string> items;
          if (value != nullptr && value->is_string()) {
            std::string_view rest = value->as_string();
            while (true) {
              const std::size_t comma = rest.find(',');
              const std::string_view piece = model::trim_unicode(rest.substr(0, comma));
              if (!piece.empty()) items.emplace_back(piece);
              if (comma == std::string_view::npos) break;
              rest.remove_prefix(comma + 1);
            }
          } else if (value != nullptr && value->is_array()) {
            for (const auto& element : value->as_array()) {
              if (auto text = trimmed_text_value(&element)) items.push_back(std::move(*text));
            }
          }
          if (!items.empty()) return string_list(std::move(items));
        } else if constexpr (std::is_same_v<K, WireFixed>) {
          return json::Value(k.text);
        } else if constexpr (std::is_same_v<K, WireChoice>) {
          const bool empty = value == nullptr || value->is_null() ||
                             (value->is_string() && model::trim_unicode(value->as_string()).empty());
          if (empty) {
            if (k.allowed.empty()) return std::nullopt;
            return json::Value(k.allowed.front());
          }
          if (!value->is_string()) return std::nullopt;
          const std::string_view trimmed = model::trim_unicode(value->as_string());
          if (std::find(k.allowed.begin(), k.allowed.end(), trimmed) != k.allowed.end()) {
            return json::Value(std::string(trimmed));
          }
        } else if constexpr (std::is_same_v<K, WireFlag>) {
          if (bool_of(value) == true) return json::Value(k.text);
        } else if constexpr (std::is_same_v<K, WireBoolOr>) {
          return json::Value(bool_of(value).value_or(k.fallback));
        }
        return std::nullopt;
      },
      kind);
}

model::ModelResult<std::optional<json::Value>> declared_input_wire_value(const DeclaredField& field, bool required,
                                                                         const json::Value& inputs) {
  auto value = wire_value_for_kind(inputs.get(field.key), field.kind);
  if (!value && (required || std::holds_alternative<WireChoice>(field.kind))) {
    return std::unexpected(model::ModelError::invalid_value(field.key));
  }
  return value;
}

std::vector<BoundInput> bind_method_inputs(std::span<const CatalogInput> inputs,
                                           std::span<const DeclaredField> fields) {
  const auto input_required = [&](const std::string& key) {
    return std::any_of(inputs.begin(), inputs.end(), [&](const CatalogInput& i) { return i.key == key && i.required; });
  };
  std::vector<BoundInput> bound;
  for (const auto& field : fields) bound.push_back({field, input_required(field.key)});
  std::vector<BoundInput> rest;
  for (const auto& input : inputs) {
    const bool read =
        std::any_of(fields.begin(), fields.end(), [&](const DeclaredField& f) { return f.key == input.key; });
    if (!read) rest.push_back({DeclaredField{WireText{}, input.key, input.key, 0}, input.required});
  }
  std::stable_partition(rest.begin(), rest.end(), [](const BoundInput& b) { return b.required; });
  bound.insert(bound.end(), rest.begin(), rest.end());
  return bound;
}

model::ModelResult<std::string> required_text_field(const json::Value& inputs, std::string_view key) {
  auto text = trimmed_text_value(inputs.get(key));
  if (!text) return std::unexpected(model::ModelError::invalid_value(std::string(key)));
  return std::move(*text);
}

std::optional<bool> optional_bool_input(const json::Value& inputs, std::string_view key) {
  return bool_of(inputs.get(key));
}

std::vector<std::string> required_input_keys(std::span<const CatalogInput> inputs) {
  std::vector<std::string> keys;
  for (const auto& input : inputs) {
    if (input.required) keys.push_back(input.key);
  }
  return keys;
}

std::string json_value_text(const json::Value& value) {
  return value.is_string() ? value.as_string() : json::write(value);
}

std::string percent_encode_component(std::string_view text) { return model::encode_path_segment(text); }

model::ModelResult<std::string> path_segment_value(const DeclaredField& field, const json::Value& value) {
  std::string text = json_value_text(value);
  if (std::holds_alternative<WireId>(field.kind)) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain) return std::unexpected(model::ModelError::invalid_value(field.wire_name));
    return text;
  }
  if (text == "." || text == "..") return std::unexpected(model::ModelError::invalid_value(field.wire_name));
  return percent_encode_component(text);
}

model::ModelResult<json::Value> extract_declared_result(const ExtractionDeclaration& declaration,
                                                        std::string_view result_name, const json::Value& answer) {
  const auto result = std::find_if(declaration.results.begin(), declaration.results.end(),
                                   [&](const ResultExtraction& r) { return r.name == result_name; });
  if (result == declaration.results.end())
    return std::unexpected(model::ModelError::invalid_value("integration method"));
  const json::Value* narrowed = result->within ? model::lookup_json_pointer(answer, *result->within) : nullptr;
  const json::Value& working = narrowed != nullptr ? *narrowed : answer;

  json::Object out;
  out.append("provider", declaration.provider_id);
  out.append("operation", std::string(result_name));
  std::vector<const OutputField*> fields;
  for (const auto& field : result->outputs) fields.push_back(&field);
  for (const auto& field : declaration.outputs) {
    const bool own = std::any_of(result->outputs.begin(), result->outputs.end(),
                                 [&](const OutputField& f) { return f.name == field.name; });
    if (!own) fields.push_back(&field);
  }
  for (const OutputField* field : fields) {
    if (out.contains(field->name)) continue;
    for (const auto& pointer : field->pointers) {
      const json::Value* found = model::lookup_json_pointer(working, pointer);
      if (found == nullptr) continue;
      if (auto accepted = accepted_output(*found, field->kind)) {
        out.append(field->name, std::move(*accepted));
        break;
      }
    }
  }
  return json::Value(std::move(out));
}

}  // namespace korvell::connector_kit
