#include "storage/records/field_type_json.hpp"

#include <algorithm>
#include <array>

#include "contract/interface/name_choice.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/records/enrichment_config_json.hpp"

namespace korvell::storage::json_forms {

using contract::choice_reader;
using contract::names_of;

namespace json = platform::json;
using model::DateOptions;
using model::FieldType;
using model::FieldTypeKind;
using model::FormulaDefinition;
using model::NumberFormat;
using model::SelectChoice;
using model::SelectConfig;
using model::UrlOptions;

namespace {

const std::array<std::string_view, 3>& separator_names() {
  static const auto names = names_of<model::NumberSeparators, 3>(model::number_separators_name);
  return names;
}
const std::array<std::string_view, 7>& date_format_names() {
  static const auto names = names_of<model::DateFormat, 7>(model::date_format_name);
  return names;
}
const std::array<std::string_view, 10>& color_names() {
  static const auto names = names_of<model::ChoiceColor, 10>(model::choice_color_name);
  return names;
}
const std::array<std::string_view, 4>& result_type_names() {
  static const auto names = names_of<model::FormulaResultType, 4>(model::formula_result_type_name);
  return names;
}
constexpr std::array<std::string_view, 2> kFormulaFormatNames = {"number", "date"};

json::Position name_place(const json::Value& object_value, std::size_t index, const json::ReadContext& context) {
  const auto& positions = object_value.as_object().name_positions();
  return context.place(index < positions.size() ? positions[index] : object_value.position());
}

// A one-member object's member value where a unit variant is named: null,
// and in a held document {} as well.
std::expected<void, json::Error> read_unit_payload(const json::Value& payload, const json::ReadContext& context) {
  if (payload.is_null()) return {};
  if (context.source == json::Source::Document && payload.is_object() && payload.as_object().empty()) return {};
  return std::unexpected(json::invalid_type(json::describe_unexpected(payload), "unit", context.place_of(payload)));
}

std::expected<UrlOptions, json::Error> url_options_from_value(const json::Value& value,
                                                              const json::ReadContext& context) {
  UrlOptions o;
  auto done = json::StructReader(value, "struct UrlOptions", context)
                  .defaulted("add_scheme", o.add_scheme)
                  .defaulted("domain_only", o.domain_only)
                  .defaulted("linkedin_canonical", o.linkedin_canonical)
                  .defaulted("strip_query", o.strip_query)
                  .defaulted("strip_scheme", o.strip_scheme)
                  .defaulted("strip_trailing_slash", o.strip_trailing_slash)
                  .defaulted("strip_www", o.strip_www)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return o;
}

std::expected<SelectChoice, json::Error> select_choice_from_value(const json::Value& value,
                                                                  const json::ReadContext& context) {
  SelectChoice choice;
  auto done = json::StructReader(value, "struct SelectChoice", context)
                  .required("color", choice.color, choice_reader<model::ChoiceColor>(color_names()))
                  .required("id", choice.id)
                  .required("name", choice.name)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return choice;
}

std::expected<SelectConfig, json::Error> select_config_from_value(const json::Value& value,
                                                                  const json::ReadContext& context) {
  SelectConfig config;
  auto done = json::StructReader(value, "struct SelectConfig", context)
                  .required("choices", config.choices,
                            [](const json::Value& v, const json::ReadContext& c) {
                              return json::read_array<SelectChoice>(v, c, select_choice_from_value);
                            })
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return config;
}

// {"number": NumberFormat} or {"date": DateOptions}.
std::expected<model::FormulaFormat, json::Error> formula_format_from_value(const json::Value& value,
                                                                           const json::ReadContext& context) {
  const bool held = context.source == json::Source::Document;
  if (value.is_string()) {
    // Both variants carry a payload, so a bare name is refused even when known.
    auto index = json::read_variant_name(value, kFormulaFormatNames, context);
    if (!index) return std::unexpected(std::move(index.error()));
    return std::unexpected(json::invalid_type("unit variant", "newtype variant", context.place(value.position())));
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) {
    if (held) return std::unexpected(json::invalid_type(json::describe_unexpected(value), "string or map", {}));
    return std::unexpected(json::Error{"expected value", context.place_of(value)});
  }
  if (held && object->size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key", {}));
  if (object->empty()) return std::unexpected(json::Error{"expected value", context.place(value.position())});
  const auto& [name, payload] = object->members().front();
  auto it = std::find(kFormulaFormatNames.begin(), kFormulaFormatNames.end(), name);
  if (it == kFormulaFormatNames.end()) {
    return std::unexpected(json::unknown_variant(name, kFormulaFormatNames, name_place(value, 0, context)));
  }
  model::FormulaFormat format;
  if (it == kFormulaFormatNames.begin()) {
    auto number = number_format_from_value(payload, context);
    if (!number) return std::unexpected(std::move(number.error()));
    format = std::move(*number);
  } else {
    auto date = date_options_from_value(payload, context);
    if (!date) return std::unexpected(std::move(date.error()));
    format = std::move(*date);
  }
  if (object->size() > 1) return std::unexpected(json::Error{"expected value", name_place(value, 1, context)});
  return format;
}

template <typename T>
std::expected<FieldType, json::Error> wrap(std::expected<T, json::Error> read, auto make) {
  if (!read) return std::unexpected(std::move(read.error()));
  return FieldType(make(std::move(*read)));
}

// The member value of {"<Variant>": payload}.
std::expected<FieldType, json::Error> field_type_payload(FieldTypeKind kind, const json::Value& payload,
                                                         const json::ReadContext& context) {
  auto unit = [&](FieldType type) -> std::expected<FieldType, json::Error> {
    if (auto ok = read_unit_payload(payload, context); !ok) return std::unexpected(std::move(ok.error()));
    return type;
  };
  switch (kind) {
    case FieldTypeKind::Text:
      return unit(FieldType::Text{});
    case FieldTypeKind::Boolean:
      return unit(FieldType::Boolean{});
    case FieldTypeKind::Json:
      return unit(FieldType::Json{});
    case FieldTypeKind::Email:
      return unit(FieldType::Email{});
    case FieldTypeKind::Phone:
      return unit(FieldType::Phone{});
    case FieldTypeKind::Number:
      return wrap(number_format_from_value(payload, context), [](NumberFormat f) { return FieldType::Number{f}; });
    case FieldTypeKind::Date:
      return wrap(date_options_from_value(payload, context), [](DateOptions o) { return FieldType::Date{o}; });
    case FieldTypeKind::Url:
      return wrap(url_options_from_value(payload, context), [](UrlOptions o) { return FieldType::Url{o}; });
    case FieldTypeKind::Formula:
      return wrap(formula_definition_from_value(payload, context),
                  [](FormulaDefinition d) { return FieldType::Formula{std::move(d)}; });
    case FieldTypeKind::SingleSelect:
      return wrap(select_config_from_value(payload, context),
                  [](SelectConfig c) { return FieldType::SingleSelect{std::move(c)}; });
    case FieldTypeKind::MultiSelect:
      return wrap(select_config_from_value(payload, context),
                  [](SelectConfig c) { return FieldType::MultiSelect{std::move(c)}; });
    case FieldTypeKind::Enrichment:
      return wrap(deserialize_enrichment_config(payload, context), [](model::EnrichmentConfig c) {
        return FieldType::Enrichment{model::Indirect<model::EnrichmentConfig>(std::move(c))};
      });
  }
  return std::unexpected(json::Error{"unknown field type", context.place_of(payload)});
}

json::Value bool_member_object(std::initializer_list<std::pair<std::string_view, bool>> members) {
  json::Object o;
  for (const auto& [name, on] : members) {
    if (on) o.set(std::string(name), true);
  }
  return o;
}

json::Value select_config_to_value(const SelectConfig& config) {
  json::Array choices;
  for (const auto& choice : config.choices) {
    json::Object c;
    c.set("color", model::choice_color_name(choice.color));
    c.set("id", choice.id);
    c.set("name", choice.name);
    choices.push_back(std::move(c));
  }
  json::Object o;
  o.set("choices", std::move(choices));
  return o;
}

json::Value tagged(FieldTypeKind kind, json::Value payload) {
  json::Object o;
  o.set(std::string(model::field_type_kind_name(kind)), std::move(payload));
  return o;
}

}  // namespace

std::expected<model::ChoiceColor, json::Error> choice_color_from_name(std::string_view name) {
  const auto& names = color_names();
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::unexpected(json::unknown_variant(name, names, {}));
  return static_cast<model::ChoiceColor>(it - names.begin());
}

std::expected<FieldType, json::Error> field_type_from_name(std::string_view name) {
  const auto kind = model::field_type_kind_from_name(name);
  if (!kind) return std::unexpected(json::unknown_variant(name, model::field_type_kind_names(), {}));
  switch (*kind) {
    case FieldTypeKind::Text:
      return FieldType::Text{};
    case FieldTypeKind::Number:
      return FieldType::Number{};
    case FieldTypeKind::Boolean:
      return FieldType::Boolean{};
    case FieldTypeKind::Date:
      return FieldType::Date{};
    case FieldTypeKind::Json:
      return FieldType::Json{};
    case FieldTypeKind::Url:
      return FieldType::Url{};
    case FieldTypeKind::Email:
      return FieldType::Email{};
    case FieldTypeKind::Phone:
      return FieldType::Phone{};
    case FieldTypeKind::Formula:
    case FieldTypeKind::Enrichment:
    case FieldTypeKind::SingleSelect:
    case FieldTypeKind::MultiSelect:
      break;
  }
  return std::unexpected(json::invalid_type("unit variant", "newtype variant", {}));
}

std::expected<FieldType, json::Error> field_type_from_value(const json::Value& value,
                                                            const json::ReadContext& context) {
  if (const auto* name = value.if_string()) {
    auto type = field_type_from_name(*name);
    if (!type) type.error().position = context.place(value.position());
    return type;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) {
    return std::unexpected(
        json::invalid_type(json::describe_unexpected(value), kFieldTypeExpectation, context.place_of(value)));
  }
  if (object->empty()) {
    return std::unexpected(json::invalid_length(0, kFieldTypeExpectation, context.place(value.position())));
  }
  const auto& [name, payload] = object->members().front();
  const auto kind = model::field_type_kind_from_name(name);
  if (!kind) {
    return std::unexpected(json::unknown_variant(name, model::field_type_kind_names(), name_place(value, 0, context)));
  }
  auto type = field_type_payload(*kind, payload, context);
  if (!type) return type;
  if (object->size() > 1) {
    return std::unexpected(json::invalid_length(object->size(), kFieldTypeExpectation, name_place(value, 1, context)));
  }
  return type;
}

std::expected<FieldType, json::Error> deserialize_field_type(std::string_view text) {
  return json::read_text(text, field_type_from_value);
}

std::expected<FieldType, json::Error> field_type_from_stored_row(std::string_view type_text,
                                                                 std::optional<std::string_view> formula_text) {
  if (type_text != R"("Formula")") return deserialize_field_type(type_text);
  if (!formula_text) return FieldType::Formula{};
  auto definition = formula_definition_from_json(*formula_text);
  if (!definition) return std::unexpected(std::move(definition.error()));
  return FieldType::Formula{std::move(*definition)};
}

std::expected<NumberFormat, json::Error> number_format_from_value(const json::Value& value,
                                                                  const json::ReadContext& context) {
  NumberFormat f;
  auto done = json::StructReader(value, "struct NumberFormat", context)
                  .defaulted("abbreviate", f.abbreviate)
                  .optional("currency", f.currency)
                  .defaulted("currency_after", f.currency_after)
                  .optional("decimals", f.decimals)
                  .defaulted("negative_parens", f.negative_parens)
                  .defaulted("no_negatives", f.no_negatives)
                  .defaulted("percent", f.percent)
                  .defaulted("percent_whole", f.percent_whole)
                  .optional("separators", f.separators, choice_reader<model::NumberSeparators>(separator_names()))
                  .defaulted("thousands", f.thousands)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return f;
}

std::expected<DateOptions, json::Error> date_options_from_value(const json::Value& value,
                                                                const json::ReadContext& context) {
  DateOptions o;
  auto done = json::StructReader(value, "struct DateOptions", context)
                  .defaulted("clock_24h", o.clock_24h)
                  .optional("format", o.format, choice_reader<model::DateFormat>(date_format_names()))
                  .defaulted("include_time", o.include_time)
                  .optional("time_zone", o.time_zone)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return o;
}

std::expected<FormulaDefinition, json::Error> formula_definition_from_value(const json::Value& value,
                                                                            const json::ReadContext& context) {
  FormulaDefinition d;
  // Unknown members are skipped: definitions written by newer versions still read.
  auto done = json::StructReader(value, "struct FormulaDefinition", context)
                  .required("expression", d.expression)
                  .defaulted("language_version", d.language_version)
                  .defaulted("referenced_field_ids", d.referenced_field_ids)
                  .optional("result_type", d.result_type, choice_reader<model::FormulaResultType>(result_type_names()))
                  .optional("format", d.format, formula_format_from_value)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return d;
}

std::expected<FormulaDefinition, json::Error> formula_definition_from_json(std::string_view text) {
  return json::read_text(text, formula_definition_from_value);
}

json::Value number_separators_to_value(model::NumberSeparators separators) {
  return json::Value(model::number_separators_name(separators));
}

json::Value number_format_to_value(const NumberFormat& f) {
  json::Object o;
  if (f.abbreviate) o.set("abbreviate", true);
  if (f.currency) o.set("currency", *f.currency);
  if (f.currency_after) o.set("currency_after", true);
  if (f.decimals) o.set("decimals", static_cast<std::uint32_t>(*f.decimals));
  if (f.negative_parens) o.set("negative_parens", true);
  if (f.no_negatives) o.set("no_negatives", true);
  if (f.percent) o.set("percent", true);
  if (f.percent_whole) o.set("percent_whole", true);
  if (f.separators) o.set("separators", number_separators_to_value(*f.separators));
  if (f.thousands) o.set("thousands", true);
  return o;
}

json::Value date_options_to_value(const DateOptions& d) {
  json::Object o;
  if (d.clock_24h) o.set("clock_24h", true);
  if (d.format) o.set("format", model::date_format_name(*d.format));
  if (d.include_time) o.set("include_time", true);
  if (d.time_zone) o.set("time_zone", *d.time_zone);
  return o;
}

json::Value formula_definition_to_value(const FormulaDefinition& d) {
  json::Object o;
  o.set("expression", d.expression);
  o.set("language_version", d.language_version);
  json::Array ids(d.referenced_field_ids.begin(), d.referenced_field_ids.end());
  o.set("referenced_field_ids", std::move(ids));
  if (d.result_type) o.set("result_type", model::formula_result_type_name(*d.result_type));
  if (d.format) {
    json::Object format;
    if (const auto* number = std::get_if<NumberFormat>(&*d.format)) {
      format.set("number", number_format_to_value(*number));
    } else {
      format.set("date", date_options_to_value(std::get<DateOptions>(*d.format)));
    }
    o.set("format", std::move(format));
  }
  return o;
}

std::string formula_definition_to_json(const FormulaDefinition& definition) {
  return json::write(formula_definition_to_value(definition));
}

std::expected<json::Value, json::Error> field_type_to_value(const FieldType& type) {
  const FieldTypeKind kind = type.kind();
  const json::Value bare(model::field_type_kind_name(kind));
  switch (kind) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Boolean:
    case FieldTypeKind::Json:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
      return bare;
    case FieldTypeKind::Number: {
      const auto& f = type.get_if<FieldType::Number>()->format;
      return f.is_default() ? bare : tagged(kind, number_format_to_value(f));
    }
    case FieldTypeKind::Date: {
      const auto& d = type.get_if<FieldType::Date>()->options;
      return d.is_default() ? bare : tagged(kind, date_options_to_value(d));
    }
    case FieldTypeKind::Url: {
      const auto& u = type.get_if<FieldType::Url>()->options;
      if (u.is_default()) return bare;
      return tagged(kind, bool_member_object({{"add_scheme", u.add_scheme},
                                              {"domain_only", u.domain_only},
                                              {"linkedin_canonical", u.linkedin_canonical},
                                              {"strip_query", u.strip_query},
                                              {"strip_scheme", u.strip_scheme},
                                              {"strip_trailing_slash", u.strip_trailing_slash},
                                              {"strip_www", u.strip_www}}));
    }
    case FieldTypeKind::Formula:
      return tagged(kind, formula_definition_to_value(type.get_if<FieldType::Formula>()->definition));
    case FieldTypeKind::SingleSelect:
    case FieldTypeKind::MultiSelect:
      return tagged(kind, select_config_to_value(*type.select_config()));
    case FieldTypeKind::Enrichment: {
      auto payload = enrichment_config_to_value(*type.get_if<FieldType::Enrichment>()->config);
      if (!payload) return std::unexpected(std::move(payload.error()));
      return tagged(kind, std::move(*payload));
    }
  }
  return bare;
}

std::expected<std::string, json::Error> serialize_field_type(const FieldType& type) {
  auto value = field_type_to_value(type);
  if (!value) return std::unexpected(std::move(value.error()));
  return json::write(*value);
}

}  // namespace korvell::storage::json_forms
