#include "connector_kit/table_methods/method_inputs.hpp"

#include <algorithm>
#include <charconv>

#include "connector_kit/table_methods/table_methods.hpp"
#include "model/json_path.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

using platform::json::Value;
using platform::unicode::trim;

std::unexpected<model::ModelError> refuse(std::string_view label) {
  return std::unexpected(model::ModelError::invalid_value(std::string(label)));
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

const model::InputBinding* binding_of(const model::InputMap& inputs, std::string_view key) {
  auto it = inputs.find(std::string(key));
  return it == inputs.end() ? nullptr : &it->second;
}

std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

model::ModelResult<std::vector<SendMapping>> read_mapping(const model::InputMap& inputs, bool list) {
  const Value* mapping = literal_input(inputs, "mapping");
  if (mapping == nullptr || !mapping->is_array() || mapping->as_array().size() > kMaxSendMappings) {
    return refuse("inputs.mapping");
  }
  std::vector<SendMapping> out;
  for (const Value& entry : mapping->as_array()) {
    const Value* from = entry.get("from");
    const Value* to = entry.get("to_field_id");
    if (!entry.is_object() || from == nullptr || !from->is_string() || to == nullptr || !to->is_string() ||
        is_blank(to->as_string())) {
      return refuse("inputs.mapping");
    }
    SendMapping pair{from->as_string(), to->as_string()};
    if (list) {
      auto pointer = read_item_path(pair.from);
      if (!pointer) return std::unexpected(pointer.error());
      pair.from = std::move(*pointer);
    }
    out.push_back(std::move(pair));
  }
  if (out.empty()) return refuse("inputs.mapping");
  return out;
}

model::ModelResult<ListSource> read_list_source(const model::InputMap& inputs) {
  ListSource source;
  const model::InputBinding* list = binding_of(inputs, "list");
  if (list == nullptr) return refuse("inputs.list");
  if (const auto* field = std::get_if<model::InputBinding::Field>(&list->kind)) {
    source.field_id = field->field_id;
  } else if (const auto* path = std::get_if<model::InputBinding::JsonPath>(&list->kind)) {
    auto pointer = read_item_path(path->json_path);
    if (!pointer) return refuse("inputs.list");
    source.field_id = path->field_id;
    source.pointer = std::move(*pointer);
  } else {
    return refuse("inputs.list");
  }
  const Value* keys = literal_input(inputs, "item_key");
  if (keys == nullptr || !keys->is_array()) return refuse("inputs.item_key");
  auto item_keys = read_item_keys(keys->as_array());
  if (!item_keys) return std::unexpected(item_keys.error());
  source.item_keys = std::move(*item_keys);
  return source;
}

}  // namespace

model::ModelResult<std::string> required_text_input(const model::InputMap& inputs, std::string_view key,
                                                    std::string_view label) {
  const Value* literal = literal_input(inputs, key);
  if (literal == nullptr || !literal->is_string() || is_blank(literal->as_string())) return refuse(label);
  return literal->as_string();
}

model::ModelResult<std::string> read_item_path(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return refuse("inputs.path");
  if (trimmed.starts_with('/')) {
    if (!model::validate_json_path(trimmed)) return refuse("inputs.path");
    return std::string(trimmed);
  }
  auto pointer = model::dotted_path_to_pointer(trimmed);
  if (!pointer) return refuse("inputs.path");
  return std::move(*pointer);
}

model::ModelResult<std::vector<std::string>> read_item_keys(std::span<const Value> keys) {
  std::vector<std::string> out;
  for (const Value& key : keys) {
    if (!key.is_string()) return refuse("inputs.item_key");
    auto pointer = read_item_path(key.as_string());
    if (!pointer) return std::unexpected(pointer.error());
    out.push_back(std::move(*pointer));
  }
  return out;
}

model::ModelResult<SendPlan> read_send_inputs(std::string_view method_id, const model::InputMap& inputs) {
  const bool list = method_id == kSendListMethodId;
  SendPlan plan;
  auto mapping = read_mapping(inputs, list);
  if (!mapping) return std::unexpected(mapping.error());
  plan.mapping = std::move(*mapping);
  if (const Value* overwrite = literal_input(inputs, "overwrite")) {
    if (!overwrite->is_string() ||
        !choice_allows(overwrite->as_string(), std::vector<std::string>{"fill_empty", "supplied"})) {
      return refuse("inputs.overwrite");
    }
    plan.fill_empty = overwrite->as_string() == "fill_empty";
  }
  if (const Value* match = literal_input(inputs, "match_field")) {
    if (!match->is_string() || is_blank(match->as_string())) return refuse("inputs.match_field");
    plan.match_field = match->as_string();
  }
  if (list) {
    auto source = read_list_source(inputs);
    if (!source) return std::unexpected(source.error());
    plan.list = std::move(*source);
  }
  auto target = required_text_input(inputs, "target_table", "inputs.target_table");
  if (!target) return std::unexpected(target.error());
  plan.target_table_id = std::move(*target);
  return plan;
}

model::ModelResult<FindPlan> read_find_inputs(const model::InputMap& inputs) {
  FindPlan plan;
  const model::InputBinding* value = binding_of(inputs, "value");
  const auto* field = value == nullptr ? nullptr : std::get_if<model::InputBinding::Field>(&value->kind);
  if (field == nullptr) return refuse("inputs.value");
  plan.value_field_id = field->field_id;
  if (const Value* fields = literal_input(inputs, "return_fields")) {
    if (!fields->is_array()) return refuse("inputs.return_fields");
    for (const Value& id : fields->as_array()) {
      if (!id.is_string()) return refuse("inputs.return_fields");
      plan.return_fields.push_back(id.as_string());
    }
  }
  if (const Value* limit = literal_input(inputs, "limit")) {
    const auto n = limit->is_number() ? unsigned_decimal(limit->as_number().text()) : std::nullopt;
    if (!n) return refuse("inputs.limit");
    plan.limit = *n;
  }
  auto target = required_text_input(inputs, "target_table", "inputs.target_table");
  if (!target) return std::unexpected(target.error());
  plan.target_table_id = std::move(*target);
  auto target_field = required_text_input(inputs, "target_field", "inputs.target_field");
  if (!target_field) return std::unexpected(target_field.error());
  plan.target_field_id = std::move(*target_field);
  return plan;
}

}  // namespace korvell::connector_kit
