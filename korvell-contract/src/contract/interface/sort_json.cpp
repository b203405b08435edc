#include "contract/interface/sort_json.hpp"

#include <array>

#include "contract/interface/name_choice.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::contract {

namespace json = platform::json;
using model::SortKey;
using model::SortSpec;

namespace {

constexpr std::array<std::string_view, 2> kDirectionNames = {"asc", "desc"};

std::expected<model::SortDirection, json::Error> read_direction(const json::Value& value,
                                                                const json::ReadContext& context) {
  return read_name_choice_as<model::SortDirection>(value, kDirectionNames, context);
}

}  // namespace

std::expected<SortKey, json::Error> sort_key_from_value(const json::Value& value, const json::ReadContext& context) {
  SortKey key;
  auto done = json::StructReader(value, "struct SortKey", context)
                  .required({"field_id", "fieldId"}, key.field_id)
                  .required("direction", key.direction, read_direction)
                  .optional({"json_path", "jsonPath"}, key.json_path)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return key;
}

std::expected<SortSpec, json::Error> sort_spec_from_value(const json::Value& value, const json::ReadContext& context) {
  SortSpec spec;
  auto done = json::StructReader(value, "struct SortSpec", context)
                  .required("keys", spec.keys,
                            [](const json::Value& v, const json::ReadContext& c) {
                              return json::read_array<SortKey>(v, c, sort_key_from_value);
                            })
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return spec;
}

std::expected<SortSpec, json::Error> sort_spec_from_json(std::string_view text) {
  return json::read_text(text, sort_spec_from_value);
}

json::Value write_sort_key(const model::SortKey& key) {
  json::Object out{
      {"field_id", key.field_id},
      {"direction", model::sort_direction_name(key.direction)},
  };
  if (key.json_path) out.append("json_path", *key.json_path);
  return out;
}

json::Value write_sort(const model::SortSpec& sort) {
  json::Array keys;
  keys.reserve(sort.keys.size());
  for (const auto& key : sort.keys) keys.push_back(write_sort_key(key));
  return json::Object{{"keys", std::move(keys)}};
}

void write_sort_spec(json::Object& source, const std::optional<model::SortSpec>& sort) {
  source.set("sort", sort ? write_sort(*sort) : json::Value(nullptr));
}

std::string sort_spec_to_json(const SortSpec& sort) { return json::write(write_sort(sort)); }

}  // namespace korvell::contract
