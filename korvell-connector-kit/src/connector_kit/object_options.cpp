#include "connector_kit/object_options.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include "model/json_path.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

using platform::json::Value;

constexpr std::uint64_t kMinOptionPage = 2;
constexpr std::uint64_t kMaxOptionPage = 500;

std::optional<std::string> option_source_name(const CatalogInput& input) {
  if (const auto* listed = std::get_if<ListedOptions>(&input.options);
      listed != nullptr && !listed->type_name.empty()) {
    return listed->type_name;
  }
  return input.object_name;
}

const Value* at(const Value& item, std::string_view pointer) {
  if (pointer.empty()) return &item;
  auto found = model::json_value_at_pointer(item, pointer);
  return found ? *found : nullptr;
}

// Reads a property definition by member (object) or by position (array:
// type, format, required, choices); none for anything malformed.
std::optional<OptionProperty> read_property(const Value& item) {
  const Value* type = nullptr;
  const Value* format = nullptr;
  const Value* required = nullptr;
  const Value* choices = nullptr;
  if (const auto* object = item.if_object()) {
    std::set<std::string_view> seen;
    for (const auto& [name, value] : *object) {
      if (!seen.insert(name).second) return std::nullopt;
      if (name == "type") type = &value;
      if (name == "format") format = &value;
      if (name == "required") required = &value;
      if (name == "choices") choices = &value;
    }
  } else if (const auto* array = item.if_array()) {
    if (array->size() > 4) return std::nullopt;
    const Value* slots[4] = {nullptr, nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < array->size(); ++i) slots[i] = &(*array)[i];
    type = slots[0];
    format = slots[1];
    required = slots[2];
    choices = slots[3];
  } else {
    return std::nullopt;
  }
  if (type == nullptr || !type->is_string()) return std::nullopt;
  OptionProperty property;
  const auto parsed = parse_input_type(type->as_string());
  if (!parsed) return std::nullopt;
  property.type = *parsed;
  if (format != nullptr && !format->is_null()) {
    if (!format->is_string()) return std::nullopt;
    property.format = format->as_string();
  }
  if (required != nullptr) {
    if (!required->is_bool()) return std::nullopt;
    property.required = required->as_bool();
  }
  if (choices != nullptr) {
    if (!choices->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const Value& choice : choices->as_array()) {
      if (!choice.is_string()) return std::nullopt;
      texts.push_back(choice.as_string());
    }
    property.choices = std::move(texts);
  }
  return property;
}

}  // namespace

std::optional<CatalogObjectList> find_input_object_list(std::string_view provider_id, std::string_view method_id,
                                                        std::string_view input_key) {
  const CatalogMethod* method = find_catalog_method(provider_id, method_id);
  if (method == nullptr) return std::nullopt;
  const auto input = std::ranges::find(method->inputs, input_key, &CatalogInput::key);
  if (input == method->inputs.end()) return std::nullopt;
  const auto name = option_source_name(*input);
  if (!name) return std::nullopt;
  const auto& directory = ProviderDirectory::process();
  for (const ConnectorCatalog* catalog : {directory.builtin(), directory.served()}) {
    if (catalog == nullptr) continue;
    for (const auto& list : catalog->object_lists) {
      if (list.provider_id == provider_id && list.name == *name) return list;
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_option_page_number(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (n < kMinOptionPage || n > kMaxOptionPage) return std::nullopt;
  return n;
}

std::string next_page_text(std::uint64_t page) { return std::to_string(page == UINT64_MAX ? page : page + 1); }

OptionItems::OptionItems(std::span<const Value> items, const CatalogObjectList& object,
                         std::optional<std::string> search, std::size_t max_count)
    : items_(items), object_(object), search_(std::move(search)), remaining_(max_count) {}

std::optional<OptionItem> OptionItems::next() {
  while (remaining_ > 0 && position_ < items_.size()) {
    const Value& item = items_[position_++];
    const Value* key = at(item, object_.key_pointer);
    if (key == nullptr || !(key->is_number() || (key->is_string() && !key->as_string().empty()))) continue;
    OptionItem out;
    out.key = *key;
    const Value* label = at(item, object_.label_pointer);
    if (label != nullptr && label->is_string() && !platform::unicode::trim(label->as_string()).empty()) {
      out.label = platform::unicode::trim(label->as_string());
    } else {
      out.label = key->is_string() ? key->as_string() : key->as_number().text();
    }
    if (object_.property_items) {
      out.property = read_property(item);
      if (!out.property) continue;
    }
    out.label = std::string(platform::unicode::truncate_chars(out.label, kMaxOptionLabelChars));
    if (search_ && platform::unicode::to_lower(out.label).find(*search_) == std::string::npos) continue;
    --remaining_;
    return out;
  }
  return std::nullopt;
}

OptionItems option_items(std::span<const Value> items, const CatalogObjectList& object,
                         std::optional<std::string> search, std::size_t max_count) {
  return OptionItems(items, object, std::move(search), max_count);
}

}  // namespace korvell::connector_kit
