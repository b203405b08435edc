#include "storage/tables/fork/field_id_remap.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "model/new_id.hpp"
#include "storage/records/field_type_json.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

// Replaces every non-overlapping occurrence of `from`, left to right.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  std::size_t found = text.find(from);
  if (found == std::string::npos) return;
  out.reserve(text.size());
  while (found != std::string::npos) {
    out.append(text, start, found - start);
    out.append(to);
    start = found + from.size();
    found = text.find(from, start);
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

void remap_string(std::string& text, const FieldIdMap& map) {
  if (auto whole = map.find(text); whole != map.end()) {
    text = whole->second;
    return;
  }
  if (map.empty() || text.find('{') == std::string::npos) return;
  static constexpr std::array<char, 3> kTerminators = {'}', '/', '!'};
  std::string from;
  std::string to;
  for (const auto& [old_id, new_id] : map) {
    for (char terminator : kTerminators) {
      from.assign("{").append(old_id).push_back(terminator);
      to.assign("{").append(new_id).push_back(terminator);
      replace_all(text, from, to);
    }
  }
}

}  // namespace

void remap_field_ids_in_value(json::Value& value, const FieldIdMap& map) {
  switch (value.kind()) {
    case json::Kind::String:
      remap_string(value.as_string(), map);
      return;
    case json::Kind::Array:
      for (json::Value& item : value.as_array()) remap_field_ids_in_value(item, map);
      return;
    case json::Kind::Object: {
      json::Object rebuilt;
      for (auto& [name, member] : value.as_object()) {
        remap_field_ids_in_value(member, map);
        auto renamed = map.find(name);
        rebuilt.set(renamed != map.end() ? renamed->second : name, std::move(member));
      }
      value = json::Value(std::move(rebuilt));
      return;
    }
    default:
      return;
  }
}

model::ModelResult<std::string> new_field_id() { return model::new_prefixed_id("field"); }

model::ModelResult<model::FieldDef> remap_field_definition(const model::FieldDef& field, const FieldIdMap& map) {
  static constexpr std::string_view kFieldTypeSubject = "field type";
  auto encoded = json_forms::field_type_to_value(field.type);
  if (!encoded) return std::unexpected(model::ModelError::invalid_value(std::string(kFieldTypeSubject)));
  remap_field_ids_in_value(*encoded, map);

  std::string id;
  if (auto mapped = map.find(field.id); mapped != map.end()) {
    id = mapped->second;
  } else {
    auto fresh = new_field_id();
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    id = std::move(*fresh);
  }

  // The decoder's own message is dropped: callers only learn that the type
  // could not be carried over.
  auto decoded = json_forms::field_type_from_value(*encoded);
  if (!decoded) return std::unexpected(model::ModelError::invalid_value(std::string(kFieldTypeSubject)));
  return model::FieldDef{std::move(id), field.key, field.label, std::move(*decoded)};
}

}  // namespace korvell::storage
