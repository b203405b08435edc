#include "storage/records/enrichment_config_json.hpp"

#include <array>

#include "contract/interface/name_choice.hpp"
#include "model/display_format.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/bytes.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/refusals.hpp"
#include "platform/json/write.hpp"
#include "storage/records/custom_http_json.hpp"
#include "storage/records/input_binding_json.hpp"

namespace korvell::storage::json_forms {

using contract::read_name_choice_as;

namespace json = platform::json;
using model::EnrichmentConfig;

namespace {

constexpr std::array<std::string_view, 10> kNamedMembers = {
    "provider_id",   "method_id",         "input_map",   "output_path",   "scope",
    "credential_id", "credential_source", "custom_http", "run_condition", "max_credits_per_row",
};
constexpr std::array<std::string_view, 5> kRequiredMembers = {"provider_id", "method_id", "input_map", "output_path",
                                                              "scope"};
constexpr std::array<std::string_view, 2> kCredentialSourceNames = {"managed", "byok"};
constexpr std::string_view kCreditPriceMessage = "credit price";

std::expected<model::EnrichmentScope, json::Error> read_scope(const json::Value& value,
                                                              const json::ReadContext& context) {
  auto tagged = json::read_tagged(value, "kind", {"first_n"}, "internally tagged enum EnrichmentScope", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  model::EnrichmentScope scope;
  auto done = json::StructReader(tagged->body, "struct variant EnrichmentScope::FirstN", tagged->context)
                  .required("n", scope.first_n.n)
                  .required("cap", scope.first_n.cap)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return scope;
}

std::expected<model::RecordPredicate, json::Error> read_run_condition(const json::Value& value,
                                                                      const json::ReadContext& context) {
  model::RecordPredicate predicate;
  auto done = json::StructReader(value, "struct RecordPredicate", context)
                  .required("expression", predicate.expression)
                  .defaulted("field_map", predicate.field_map)
                  .defaulted("frozen_input_map", predicate.frozen_input_map, deserialize_input_map)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return predicate;
}

std::expected<std::optional<std::uint32_t>, json::Error> read_credit_limit(const json::Value& value,
                                                                           const json::ReadContext& context) {
  if (value.is_null()) return std::nullopt;
  const json::Number* number = value.if_number();
  if (number == nullptr) {
    return std::unexpected(json::invalid_type(json::describe_unexpected(value), "a number", context.place_of(value)));
  }
  auto amount = model::parse_credit_amount(number->text());
  if (!amount) return std::unexpected(json::Error{std::string(kCreditPriceMessage), context.place(value.position())});
  return *amount;
}

// Reads one named member into the configuration.
std::expected<void, json::Error> read_member(std::size_t index, const json::Value& v, const json::ReadContext& c,
                                             EnrichmentConfig& config) {
  auto into = [](auto& out, auto read) -> std::expected<void, json::Error> {
    if (!read) return std::unexpected(std::move(read.error()));
    out = std::move(*read);
    return {};
  };
  auto optional_into = [&](auto& out, auto reader) -> std::expected<void, json::Error> {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    return into(out, reader(v, c));
  };
  switch (index) {
    case 0:
      return into(config.provider_id, json::read_string(v, c));
    case 1:
      return into(config.method_id, json::read_string(v, c));
    case 2:
      return into(config.input_map, deserialize_input_map(v, c));
    case 3:
      return into(config.output_path, json::read_string(v, c));
    case 4:
      return into(config.scope, read_scope(v, c));
    case 5:
      return optional_into(config.credential_id, json::read_string);
    case 6:
      return optional_into(config.credential_source, [](const json::Value& value, const json::ReadContext& context) {
        return read_name_choice_as<model::CredentialSource>(value, kCredentialSourceNames, context);
      });
    case 7:
      return optional_into(config.custom_http, [](const json::Value& value, const json::ReadContext& context) {
        return deserialize_custom_http_method(value, context);
      });
    case 8:
      return optional_into(config.run_condition, read_run_condition);
    default:
      return into(config.max_credits_per_row, read_credit_limit(v, c));
  }
}

json::Value scope_to_value(const model::EnrichmentScope& scope) {
  return json::Object{{"kind", "first_n"}, {"n", scope.first_n.n}, {"cap", scope.first_n.cap}};
}

json::Value run_condition_to_value(const model::RecordPredicate& predicate) {
  json::Object o;
  o.append("expression", predicate.expression);
  if (!predicate.field_map.empty()) {
    json::Object map;
    for (const auto& [name, number] : predicate.field_map) map.append(name, number);
    o.append("field_map", std::move(map));
  }
  if (!predicate.frozen_input_map.empty()) o.append("frozen_input_map", input_map_to_value(predicate.frozen_input_map));
  return o;
}

}  // namespace

std::expected<EnrichmentConfig, json::Error> deserialize_enrichment_config(const json::Value& value,
                                                                           const json::ReadContext& context) {
  const json::Object* object = value.if_object();
  if (object == nullptr) {
    return std::unexpected(
        json::invalid_type(json::describe_unexpected(value), "struct EnrichmentConfig", context.place_of(value)));
  }
  EnrichmentConfig config;
  std::array<bool, kNamedMembers.size()> seen{};
  const auto& positions = object->name_positions();
  std::size_t i = 0;
  for (const auto& [name, member] : *object) {
    const json::Position name_at = context.place(i < positions.size() ? positions[i] : json::Position{});
    ++i;
    const auto named = std::find(kNamedMembers.begin(), kNamedMembers.end(), name);
    if (named == kNamedMembers.end()) {
      config.kept.insert_or_assign(name, json::last_members_kept(member));
      continue;
    }
    const auto index = static_cast<std::size_t>(named - kNamedMembers.begin());
    if (seen[index]) return std::unexpected(json::duplicate_field(name, name_at));
    seen[index] = true;
    if (auto ok = read_member(index, member, context, config); !ok) return std::unexpected(std::move(ok.error()));
  }
  for (std::size_t r = 0; r < kRequiredMembers.size(); ++r) {
    if (!seen[r]) return std::unexpected(json::missing_field(kRequiredMembers[r], context.place(value.position())));
  }
  return config;
}

std::expected<EnrichmentConfig, json::Error> enrichment_config_from_json(std::string_view text) {
  return json::read_text(
      text, [](const json::Value& v, const json::ReadContext& c) { return deserialize_enrichment_config(v, c); });
}

std::expected<json::Value, json::Error> enrichment_config_to_value(const EnrichmentConfig& config) {
  json::Object o;
  o.append("provider_id", config.provider_id);
  o.append("method_id", config.method_id);
  o.append("input_map", input_map_to_value(config.input_map));
  o.append("output_path", config.output_path);
  o.append("scope", scope_to_value(config.scope));
  if (config.credential_id) o.append("credential_id", *config.credential_id);
  if (config.credential_source) {
    o.append("credential_source", kCredentialSourceNames[static_cast<std::size_t>(*config.credential_source)]);
  }
  if (config.custom_http) o.append("custom_http", custom_http_method_to_value(*config.custom_http));
  if (config.run_condition) o.append("run_condition", run_condition_to_value(*config.run_condition));
  if (config.max_credits_per_row) {
    auto number = json::Number::parse(model::format_credit_amount(*config.max_credits_per_row));
    if (!number) return std::unexpected(json::Error{std::string(kCreditPriceMessage), {}});
    o.append("max_credits_per_row", std::move(*number));
  }
  for (const auto& [name, value] : config.kept) o.append(name, value);
  return o;
}

std::expected<std::string, json::Error> serialize_enrichment_config(const EnrichmentConfig& config) {
  auto value = enrichment_config_to_value(config);
  if (!value) return std::unexpected(std::move(value.error()));
  return json::write(*value);
}

std::expected<std::string, json::Error> enrichment_config_hash(const EnrichmentConfig& config) {
  auto text = serialize_enrichment_config(config);
  if (!text) return std::unexpected(std::move(text.error()));
  const auto digest = platform::crypto::sha256(platform::as_bytes(*text));
  return platform::encoding::hex_encode(digest);
}

}  // namespace korvell::storage::json_forms
