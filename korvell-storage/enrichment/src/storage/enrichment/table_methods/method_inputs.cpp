#include "storage/enrichment/table_methods/method_inputs.hpp"

#include <limits>

#include "model/json_document.hpp"
#include "model/json_path.hpp"
#include "model/number_text.hpp"
#include "model/validation/cell_checks.hpp"
#include "storage/database/ids.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"

namespace korvell::storage {
namespace {

using platform::json::Value;

const model::InputBinding* input(const model::EnrichmentConfig& config, std::string_view name) {
  auto it = config.input_map.find(std::string(name));
  return it == config.input_map.end() ? nullptr : &it->second;
}

const Value* constant(const model::InputBinding* binding) {
  if (!binding) return nullptr;
  const auto* v = std::get_if<model::InputBinding::Value>(&binding->kind);
  return v ? &v->value : nullptr;
}

// A plain string binding or a constant text.
std::optional<std::string> literal_text(const model::InputBinding* binding) {
  if (!binding) return std::nullopt;
  if (const auto* f = std::get_if<model::InputBinding::Field>(&binding->kind)) return f->field_id;
  if (const auto* c = constant(binding); c && c->is_string()) return c->as_string();
  return std::nullopt;
}

Result<std::string> required_text(const model::EnrichmentConfig& config, std::string_view name,
                                  const std::string& subject) {
  auto text = literal_text(input(config, name));
  if (!text || is_blank(*text)) return invalid_value(subject);
  return trim_text(*text);
}

// Digits only, an optional leading "+", within 64 bits.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

Result<std::string> pointer_of(std::string_view path) {
  auto pointer = model::normalize_json_path(path);
  if (!pointer) return invalid_value("json path");
  return *pointer;
}

}  // namespace

Result<FindRowsInputs> parse_find_rows_inputs(const model::EnrichmentConfig& config) {
  FindRowsInputs inputs;
  const auto* value = input(config, "value");
  const auto* field = value ? std::get_if<model::InputBinding::Field>(&value->kind) : nullptr;
  if (!field || is_blank(field->field_id)) return invalid_value("inputs.value");
  inputs.value = field->field_id;
  if (const auto* binding = input(config, "return_fields")) {
    const auto* list = constant(binding);
    if (!list || !list->is_array()) return invalid_value("inputs.return_fields");
    for (const auto& item : list->as_array()) {
      if (!item.is_string()) return invalid_value("inputs.return_fields");
      inputs.return_fields.push_back(item.as_string());
    }
  }
  if (const auto* binding = input(config, "limit")) {
    const auto* limit = constant(binding);
    std::optional<std::uint64_t> n;
    if (limit && limit->is_number()) n = unsigned_decimal(limit->as_number().text());
    if (limit && limit->is_string()) n = unsigned_decimal(limit->as_string());
    if (!n) return invalid_value("inputs.limit");
    inputs.limit = *n;
  }
  auto table = required_text(config, "target_table", "inputs.target_table");
  if (!table) return std::unexpected(table.error());
  inputs.target_table = *table;
  auto target_field = required_text(config, "target_field", "inputs.target_field");
  if (!target_field) return std::unexpected(target_field.error());
  inputs.target_field = *target_field;
  return inputs;
}

Result<SendInputs> parse_send_inputs(const model::EnrichmentConfig& config) {
  bool list_form = config.method_id == kSendListMethodId;
  SendInputs inputs;
  const auto* mapping = constant(input(config, "mapping"));
  if (!mapping || !mapping->is_array() || mapping->as_array().empty() ||
      mapping->as_array().size() > kMaxSendMappings) {
    return invalid_value("inputs.mapping");
  }
  for (const auto& entry : mapping->as_array()) {
    const auto* from = entry.get("from");
    const auto* to = entry.get("to");
    if (!to) to = entry.get("to_field_id");
    if (!from || !from->is_string() || !to || !to->is_string() || is_blank(from->as_string()) ||
        is_blank(to->as_string())) {
      return invalid_value("inputs.mapping");
    }
    MappingPair pair{trim_text(from->as_string()), trim_text(to->as_string())};
    if (list_form) {
      auto pointer = pointer_of(pair.from);
      if (!pointer) return std::unexpected(pointer.error());
      pair.from = *pointer;
    }
    inputs.mapping.push_back(std::move(pair));
  }
  if (const auto* overwrite = constant(input(config, "overwrite"))) {
    if (!overwrite->is_string() || (overwrite->as_string() != "supplied" && overwrite->as_string() != "fill_empty")) {
      return invalid_value("inputs.overwrite");
    }
    inputs.fill_empty = overwrite->as_string() == "fill_empty";
  }
  if (const auto* binding = input(config, "match_field")) {
    auto text = literal_text(binding);
    if (!text || is_blank(*text)) return invalid_value("inputs.match_field");
    inputs.match_field = trim_text(*text);
  }
  if (list_form) {
    const auto* list = input(config, "list");
    ListSource source;
    if (const auto* f = list ? std::get_if<model::InputBinding::Field>(&list->kind) : nullptr) {
      source.field_id = f->field_id;
    } else if (const auto* p = list ? std::get_if<model::InputBinding::JsonPath>(&list->kind) : nullptr) {
      source.field_id = p->field_id;
      if (!p->json_path.empty() && p->json_path != "/") {
        auto pointer = pointer_of(p->json_path);
        if (!pointer) return invalid_value("inputs.path");
        source.json_path = *pointer;
      }
    }
    if (is_blank(source.field_id)) return invalid_value("inputs.list");
    inputs.list = std::move(source);
    const auto* keys = constant(input(config, "item_key"));
    if (!keys || !keys->is_array()) return invalid_value("inputs.item_key");
    for (const auto& key : keys->as_array()) {
      if (!key.is_string()) return invalid_value("inputs.item_key");
      auto pointer = pointer_of(key.as_string());
      if (!pointer) return std::unexpected(pointer.error());
      inputs.item_key.push_back(*pointer);
    }
  }
  auto table = required_text(config, "target_table", "inputs.target_table");
  if (!table) return std::unexpected(table.error());
  inputs.target_table = *table;
  return inputs;
}

Result<model::CellValue> coerce_mapped_value(const model::CellValue& value, const model::FieldType& target_type) {
  bool accepted = model::check_cell_json_type(value, target_type).has_value();
  if (accepted && target_type.is<model::FieldType::Json>() && value.is_json()) {
    accepted = model::parse_json_document(value.as_json()).has_value();
  }
  if (accepted) return value;
  if (target_type.is<model::FieldType::Text>()) {
    if (const auto* n = value.if_number()) return model::CellValue::text(model::number_to_shortest_text(*n));
    if (const auto* b = value.if_boolean()) return model::CellValue::text(*b ? "true" : "false");
  }
  return invalid_value("inputs.mapping value");
}

}  // namespace korvell::storage
