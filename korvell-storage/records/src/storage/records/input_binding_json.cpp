#include "storage/records/input_binding_json.hpp"

#include <array>

#include "platform/json/refusals.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::storage::json_forms {

namespace json = platform::json;
using model::InputBinding;

namespace {

constexpr std::array<std::string_view, 2> kJsonSourceMembers = {"field_id", "json_path"};
constexpr std::array<std::string_view, 1> kColumnSourceMembers = {"field_id"};

// True when the object holds exactly the names given, each once.
bool has_exactly(const json::Object& object, std::initializer_list<std::string_view> names) {
  if (object.size() != names.size()) return false;
  for (auto name : names) {
    std::size_t count = 0;
    for (const auto& member : object) count += member.first == name ? 1 : 0;
    if (count != 1) return false;
  }
  return true;
}

}  // namespace

std::expected<InputBinding, json::Error> input_binding_from_value(const json::Value& value,
                                                                  const json::ReadContext& context) {
  if (const auto* field_id = value.if_string()) return InputBinding{InputBinding::Field{*field_id}};
  if (const auto* object = value.if_object()) {
    if (has_exactly(*object, {"field_id", "json_path"})) {
      const auto* field_id = object->find("field_id")->if_string();
      const auto* path = object->find("json_path")->if_string();
      if (field_id != nullptr && path != nullptr) return InputBinding{InputBinding::JsonPath{*field_id, *path}};
    }
    if (has_exactly(*object, {"value"})) {
      return InputBinding{InputBinding::Value{json::last_members_kept(*object->find("value"))}};
    }
    if (has_exactly(*object, {"template"})) {
      if (const auto* text = object->find("template")->if_string()) return InputBinding{InputBinding::Template{*text}};
    }
  }
  return std::unexpected(json::untagged_mismatch("InputBinding", context.place(value.position())));
}

json::Value input_binding_to_value(const InputBinding& binding) {
  return std::visit(
      [](const auto& b) -> json::Value {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, InputBinding::Field>) {
          return json::Value(b.field_id);
        } else if constexpr (std::is_same_v<B, InputBinding::JsonPath>) {
          return json::Object{{"field_id", b.field_id}, {"json_path", b.json_path}};
        } else if constexpr (std::is_same_v<B, InputBinding::Value>) {
          return json::Object{{"value", b.value}};
        } else {
          return json::Object{{"template", b.template_text}};
        }
      },
      binding.kind);
}

std::expected<model::InputMap, json::Error> deserialize_input_map(const json::Value& value,
                                                                  const json::ReadContext& context) {
  return json::read_map<InputBinding>(value, context, input_binding_from_value);
}

json::Value input_map_to_value(const model::InputMap& map) {
  json::Object object;
  // std::map iterates in byte order of the names.
  for (const auto& [name, binding] : map) object.append(name, input_binding_to_value(binding));
  return object;
}

std::string serialize_input_map(const model::InputMap& map) { return json::write(input_map_to_value(map)); }

std::expected<std::size_t, json::Error> match_json_source_member_name(std::string_view bytes) {
  for (std::size_t i = 0; i < kJsonSourceMembers.size(); ++i) {
    if (bytes == kJsonSourceMembers[i]) return i;
  }
  return std::unexpected(json::unknown_field(platform::unicode::to_valid_utf8(bytes), kJsonSourceMembers, {}));
}

std::expected<void, json::Error> match_column_source_member_name(std::string_view bytes) {
  if (bytes == kColumnSourceMembers[0]) return {};
  return std::unexpected(json::unknown_field(platform::unicode::to_valid_utf8(bytes), kColumnSourceMembers, {}));
}

}  // namespace korvell::storage::json_forms
