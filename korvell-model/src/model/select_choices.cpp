#include "model/select_choices.hpp"

#include <unordered_set>

#include "model/new_id.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

std::vector<std::string> all_names(std::span<const SelectChoice> choices) {
  std::vector<std::string> names;
  names.reserve(choices.size());
  for (const auto& c : choices) names.push_back(c.name);
  return names;
}

const SelectChoice* choice_with_id(std::span<const SelectChoice> choices, std::string_view id) {
  for (const auto& c : choices) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace

std::expected<std::string, ModelError::UnknownChoice> find_choice_by_name(std::span<const SelectChoice> choices,
                                                                          std::string_view text) {
  std::string_view trimmed = trim_unicode(text);
  std::string key = unicode_lower(trimmed);
  for (const auto& c : choices) {
    if (unicode_lower(trim_unicode(c.name)) == key) return c.id;
  }
  return std::unexpected(ModelError::UnknownChoice{std::string(trimmed), all_names(choices)});
}

ModelResult<std::string> resolve_choice_token(std::span<const SelectChoice> choices, std::string_view text) {
  if (const SelectChoice* c = choice_with_id(choices, text)) return c->id;
  auto found = find_choice_by_name(choices, text);
  if (!found) return std::unexpected(ModelError(std::move(found.error())));
  return std::move(*found);
}

std::optional<std::string> choice_id_for(std::span<const SelectChoice> choices, std::string_view text) {
  auto id = resolve_choice_token(choices, text);
  if (!id) return std::nullopt;
  return std::move(*id);
}

std::optional<std::string> choice_name_for_id(std::span<const SelectChoice> choices, std::string_view id) {
  if (const SelectChoice* c = choice_with_id(choices, id)) return c->name;
  return std::nullopt;
}

std::vector<std::string> cell_choice_names(const CellValue& value) {
  if (const std::string* text = value.if_text()) {
    if (text->empty()) return {};
    return {*text};
  }
  const std::string* json_text = value.if_json();
  if (json_text == nullptr) return {};
  auto parsed = json::parse(*json_text);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<std::string> tokens;
  for (const auto& element : parsed->as_array()) {
    const std::string* s = element.if_string();
    if (s == nullptr) return {};
    tokens.push_back(*s);
  }
  return tokens;
}

std::optional<std::string> choice_names_text(std::span<const SelectChoice> choices, const CellValue& value) {
  std::string out;
  bool any = false;
  for (const auto& token : cell_choice_names(value)) {
    const SelectChoice* c = choice_with_id(choices, token);
    if (c == nullptr) continue;
    if (any) out += ", ";
    out += c->name;
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

CellValue choice_ids_to_json(std::span<const std::string> ids) {
  if (ids.empty()) return CellValue::null();
  json::Array array;
  array.reserve(ids.size());
  for (const auto& id : ids) array.emplace_back(id);
  return CellValue::json(json::write(json::Value(std::move(array))));
}

ModelResult<std::string> new_choice_id() { return new_prefixed_id("choice"); }

ModelResult<std::vector<SelectChoice>> apply_choice_edits(std::span<const SelectChoice> current,
                                                          std::span<const ChoiceEdit> edits) {
  std::unordered_set<std::string_view> seen;
  std::vector<SelectChoice> next;
  next.reserve(edits.size());
  for (const ChoiceEdit& edit : edits) {
    SelectChoice choice;
    if (edit.id) {
      if (choice_with_id(current, *edit.id) == nullptr || !seen.insert(*edit.id).second) {
        return std::unexpected(ModelError::invalid_value("select choice"));
      }
      choice.id = *edit.id;
    } else {
      auto id = new_choice_id();
      if (!id) return std::unexpected(id.error());
      choice.id = std::move(*id);
    }
    choice.name = std::string(trim_unicode(edit.name));
    choice.color = edit.color;
    next.push_back(std::move(choice));
  }
  if (auto ok = validate_select_choices(next); !ok) return std::unexpected(ok.error());
  return next;
}

ModelResult<void> resolve_filter_choices(FilterSpec& filter, std::span<const FieldTypeRef> fields) {
  std::optional<ModelError> failure;
  visit_filter_conditions(filter.root, [&](FilterCondition& condition) {
    if (failure || condition.json_path) return;
    const SelectConfig* config = nullptr;
    for (const auto& field : fields) {
      if (field.field_id == condition.field_id && field.type != nullptr) {
        config = field.type->select_config();
        break;
      }
    }
    if (config == nullptr) return;
    auto& value = condition.value.variant();
    if (auto* text = std::get_if<FilterValue::Text>(&value)) {
      auto id = resolve_choice_token(config->choices, text->value);
      if (!id) {
        failure = std::move(id.error());
        return;
      }
      text->value = std::move(*id);
    } else if (auto* list = std::get_if<FilterValue::TextList>(&value)) {
      for (auto& element : list->values) {
        auto id = resolve_choice_token(config->choices, element);
        if (!id) {
          failure = std::move(id.error());
          return;
        }
        element = std::move(*id);
      }
    }
  });
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

}  // namespace korvell::model
