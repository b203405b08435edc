#include "contract/interface/filter_json.hpp"

#include <array>
#include <cmath>

#include "contract/interface/name_choice.hpp"
#include "contract/interface/write_result.hpp"
#include "platform/json/read.hpp"
#include "platform/json/refusals.hpp"
#include "platform/json/write.hpp"

namespace korvell::contract {

namespace json = platform::json;
using model::FilterCondition;
using model::FilterGroup;
using model::FilterSpec;
using model::FilterValue;

namespace {

constexpr std::array<std::string_view, 2> kCombinatorNames = {"and", "or"};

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

// Filter numbers must be finite: 1e400 is refused rather than kept as infinity.
std::expected<double, json::Error> read_filter_number(const json::Value& value, const json::ReadContext& context) {
  const json::Number* number = value.if_number();
  if (number == nullptr) {
    return std::unexpected(json::invalid_type(json::describe_unexpected(value), "f64", context.place_of(value)));
  }
  const double d = number->as_f64();
  if (!std::isfinite(d)) return std::unexpected(json::Error{"filter number", context.place(value.position())});
  return d;
}

std::expected<model::FilterOperator, json::Error> read_operator(const json::Value& value,
                                                                const json::ReadContext& context) {
  return read_name_choice_as<model::FilterOperator>(value, model::filter_operator_names(), context);
}

std::expected<model::FilterCombinator, json::Error> read_combinator(const json::Value& value,
                                                                    const json::ReadContext& context) {
  return read_name_choice_as<model::FilterCombinator>(value, kCombinatorNames, context);
}

std::expected<FilterCondition, json::Error> read_condition(const json::Value& value, const json::ReadContext& context) {
  FilterCondition c;
  auto done = json::StructReader(value, "struct FilterCondition", context)
                  .required({"field_id", "fieldId"}, c.field_id)
                  .required("operator", c.op, read_operator)
                  .required("value", c.value, filter_value_from_value)
                  .optional({"json_path", "jsonPath"}, c.json_path)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return c;
}

std::expected<FilterGroup, json::Error> read_group(const json::Value& value, const json::ReadContext& context) {
  FilterGroup g;
  auto done = json::StructReader(value, "struct FilterGroup", context)
                  .required("combinator", g.combinator, read_combinator)
                  .required("items", g.items,
                            [](const json::Value& v, const json::ReadContext& c) {
                              return json::read_array<FilterCondition>(v, c, read_condition);
                            })
                  .defaulted("groups", g.groups,
                             [](const json::Value& v, const json::ReadContext& c) {
                               return json::read_array<FilterGroup>(v, c, read_group);
                             })
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return g;
}

// The kind is taken only after its members were read into it.
template <typename Kind>
std::expected<FilterValue, json::Error> finish(const std::expected<void, json::Error>& done, Kind& kind) {
  if (!done) return std::unexpected(done.error());
  return FilterValue(std::move(kind));
}

}  // namespace

std::expected<FilterValue, json::Error> filter_value_from_value(const json::Value& value,
                                                                const json::ReadContext& context) {
  auto tagged =
      json::read_tagged(value, "kind", model::filter_value_kind_names(), "internally tagged enum FilterValue", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  const json::Value& body = tagged->body;
  const json::ReadContext& c = tagged->context;
  auto reader = [&](std::string_view variant) {
    return json::StructReader(body, "struct variant FilterValue::" + std::string(variant), c);
  };
  auto strings = [](const json::Value& v, const json::ReadContext& rc) {
    return json::read_array<std::string>(v, rc, json::read_string);
  };
  switch (static_cast<FilterValue::Kind>(tagged->variant)) {
    case FilterValue::Kind::Text: {
      FilterValue::Text v;
      auto done = reader("Text").required("value", v.value).deny_unknown().read();
      return finish(done, v);
    }
    case FilterValue::Kind::Number: {
      FilterValue::Number v;
      auto done = reader("Number").required("value", v.value, read_filter_number).deny_unknown().read();
      return finish(done, v);
    }
    case FilterValue::Kind::Boolean: {
      FilterValue::Boolean v;
      auto done = reader("Boolean").required("value", v.value).deny_unknown().read();
      return finish(done, v);
    }
    case FilterValue::Kind::TextList: {
      FilterValue::TextList v;
      auto done = reader("TextList").required("values", v.values, strings).deny_unknown().read();
      return finish(done, v);
    }
    case FilterValue::Kind::NumberRange: {
      FilterValue::NumberRange v;
      auto done = reader("NumberRange")
                      .required("start", v.start, read_filter_number)
                      .required("end", v.end, read_filter_number)
                      .deny_unknown()
                      .read();
      return finish(done, v);
    }
    case FilterValue::Kind::NumberList: {
      FilterValue::NumberList v;
      auto numbers = [](const json::Value& val, const json::ReadContext& rc) {
        return json::read_array<double>(val, rc, read_filter_number);
      };
      auto done = reader("NumberList").required("values", v.values, numbers).deny_unknown().read();
      return finish(done, v);
    }
    case FilterValue::Kind::None:
      // Takes no member and ignores any it is given.
      return FilterValue(FilterValue::None{});
    case FilterValue::Kind::Date: {
      FilterValue::Date v;
      auto done = reader("Date").required("value", v.value).deny_unknown().read();
      return finish(done, v);
    }
    case FilterValue::Kind::DateRange: {
      FilterValue::DateRange v;
      auto done = reader("DateRange").required("start", v.start).required("end", v.end).deny_unknown().read();
      return finish(done, v);
    }
    case FilterValue::Kind::RelativeDate: {
      FilterValue::RelativeDate v;
      auto done = reader("RelativeDate").required("value", v.value).deny_unknown().read();
      return finish(done, v);
    }
  }
  return FilterValue(FilterValue::None{});
}

std::expected<FilterSpec, json::Error> filter_spec_from_value(const json::Value& value,
                                                              const json::ReadContext& context) {
  FilterSpec spec;
  auto done = json::StructReader(value, "struct FilterSpec", context)
                  .required("root", spec.root, read_group)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return spec;
}

std::expected<FilterSpec, json::Error> filter_spec_from_json(std::string_view text) {
  return json::read_text(text, filter_spec_from_value);
}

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

std::string filter_spec_to_json(const FilterSpec& filter) { return json::write(write_filter_spec(filter)); }

std::expected<model::FilterOperator, json::Error> match_filter_operator_name(std::string_view name) {
  const auto names = model::filter_operator_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<model::FilterOperator>(i);
  }
  return std::unexpected(json::unknown_variant(name, names, {}));
}

std::expected<model::FilterValue::Kind, json::Error> match_filter_value_kind_name(std::string_view name) {
  const auto names = model::filter_value_kind_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<model::FilterValue::Kind>(i);
  }
  return std::unexpected(json::unknown_variant(name, names, {}));
}

}  // namespace korvell::contract
