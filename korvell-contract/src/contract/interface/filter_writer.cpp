#include "contract/interface/filter_writer.hpp"

#include "contract/interface/write_result.hpp"

namespace korvell::contract {

namespace json = platform::json;

namespace {

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

json::Array texts(const std::vector<std::string>& values) { return json::Array(values.begin(), values.end()); }

json::Value write_filter_condition(const model::FilterCondition& condition) {
  return json::Object{
      {"field_id", condition.field_id},
      {"operator", model::filter_operator_name(condition.op)},
      {"value", write_filter_value(condition.value)},
      {"json_path", optional_text(condition.json_path)},
  };
}

}  // namespace

json::Value write_filter_value(const model::FilterValue& value) {
  json::Object out;
  out.append("kind", json::Value(model::filter_value_kind_name(value.kind())));
  using V = model::FilterValue;
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::Text> || std::is_same_v<T, V::Date> || std::is_same_v<T, V::RelativeDate>) {
          out.append("value", json::Value(v.value));
        } else if constexpr (std::is_same_v<T, V::Number>) {
          out.append("value", stored_float(v.value));
        } else if constexpr (std::is_same_v<T, V::Boolean>) {
          out.append("value", json::Value(v.value));
        } else if constexpr (std::is_same_v<T, V::TextList>) {
          out.append("values", json::Value(texts(v.values)));
        } else if constexpr (std::is_same_v<T, V::NumberRange>) {
          out.append("start", stored_float(v.start));
          out.append("end", stored_float(v.end));
        } else if constexpr (std::is_same_v<T, V::NumberList>) {
          json::Array numbers;
          numbers.reserve(v.values.size());
          for (double number : v.values) numbers.push_back(stored_float(number));
          out.append("values", json::Value(std::move(numbers)));
        } else if constexpr (std::is_same_v<T, V::DateRange>) {
          out.append("start", json::Value(v.start));
          out.append("end", json::Value(v.end));
        }
      },
      value.variant());
  return out;
}

json::Value write_filter_group(const model::FilterGroup& group) {
  json::Array items;
  items.reserve(group.items.size());
  for (const auto& condition : group.items) items.push_back(write_filter_condition(condition));
  json::Object out{
      {"combinator", model::filter_combinator_name(group.combinator)},
      {"items", std::move(items)},
  };
  if (!group.groups.empty()) {
    json::Array groups;
    groups.reserve(group.groups.size());
    for (const auto& nested : group.groups) groups.push_back(write_filter_group(nested));
    out.append("groups", std::move(groups));
  }
  return out;
}

json::Value write_filter_spec(const model::FilterSpec& filter) {
  return json::Object{{"root", write_filter_group(filter.root)}};
}

json::Value write_optional_filter(const std::optional<model::FilterSpec>& filter) {
  return filter ? write_filter_spec(*filter) : json::Value(nullptr);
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

}  // namespace korvell::contract
