#include "storage/json_forms/sort_json.hpp"

#include <array>

#include "contract/interface/filter_writer.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/json_forms/name_choice.hpp"

namespace korvell::storage::json_forms {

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

json::Value sort_key_to_value(const SortKey& key) { return contract::write_sort_key(key); }

json::Value sort_spec_to_value(const SortSpec& sort) { return contract::write_sort(sort); }

std::string sort_spec_to_json(const SortSpec& sort) { return json::write(sort_spec_to_value(sort)); }

}  // namespace korvell::storage::json_forms
