#include "storage/records/custom_http_json.hpp"

#include <array>

#include "contract/interface/name_choice.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage::json_forms {

using contract::read_name_choice_as;

namespace json = platform::json;
using model::Binding;
using model::BindingLocation;
using model::BindingSource;
using model::CustomHttpMethodConfig;
using model::CustomRateLimit;
using model::HttpMethod;

namespace {

constexpr std::array<std::string_view, 5> kHttpMethodNames = {"GET", "POST", "PUT", "PATCH", "DELETE"};
constexpr std::array<std::string_view, 3> kLocationNames = {"query", "body", "header"};
constexpr std::array<std::string_view, 3> kSourceKinds = {"column", "json", "literal"};

std::expected<HttpMethod, json::Error> read_http_method(const json::Value& v, const json::ReadContext& c) {
  return read_name_choice_as<HttpMethod>(v, kHttpMethodNames, c);
}
std::expected<BindingLocation, json::Error> read_location(const json::Value& v, const json::ReadContext& c) {
  return read_name_choice_as<BindingLocation>(v, kLocationNames, c);
}

std::expected<CustomRateLimit, json::Error> read_rate_limit(const json::Value& value,
                                                            const json::ReadContext& context) {
  CustomRateLimit rate;
  auto done = json::StructReader(value, "struct CustomRateLimit", context)
                  .required("maxRequests", rate.max_requests)
                  .required("perMs", rate.per_ms)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return rate;
}

std::expected<Binding, json::Error> read_binding(const json::Value& value, const json::ReadContext& context) {
  Binding binding;
  auto done = json::StructReader(value, "struct Binding", context)
                  .required("location", binding.location, read_location)
                  .required("key", binding.key)
                  .required("source", binding.source, binding_source_from_value)
                  .required("required", binding.required)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return binding;
}

}  // namespace

std::expected<BindingSource, json::Error> binding_source_from_value(const json::Value& value,
                                                                    const json::ReadContext& context) {
  auto tagged = json::read_tagged(value, "kind", kSourceKinds, "internally tagged enum BindingSource", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  const json::Value& body = tagged->body;
  const json::ReadContext& c = tagged->context;
  switch (tagged->variant) {
    case 0: {
      BindingSource::Column column;
      auto done = json::StructReader(body, "struct variant BindingSource::Column", c)
                      .required("field_id", column.field_id)
                      .deny_unknown()
                      .read();
      if (!done) return std::unexpected(std::move(done.error()));
      return BindingSource{std::move(column)};
    }
    case 1: {
      BindingSource::Json source;
      auto done = json::StructReader(body, "struct variant BindingSource::Json", c)
                      .required("field_id", source.field_id)
                      .required("json_path", source.json_path)
                      .deny_unknown()
                      .read();
      if (!done) return std::unexpected(std::move(done.error()));
      return BindingSource{std::move(source)};
    }
    default: {
      BindingSource::Literal literal;
      auto done = json::StructReader(body, "struct variant BindingSource::Literal", c)
                      .required("value", literal.value)
                      .deny_unknown()
                      .read();
      if (!done) return std::unexpected(std::move(done.error()));
      return BindingSource{std::move(literal)};
    }
  }
}

json::Value binding_source_to_value(const BindingSource& source) {
  return std::visit(
      [](const auto& s) -> json::Value {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, BindingSource::Column>) {
          return json::Object{{"kind", "column"}, {"field_id", s.field_id}};
        } else if constexpr (std::is_same_v<S, BindingSource::Json>) {
          return json::Object{{"kind", "json"}, {"field_id", s.field_id}, {"json_path", s.json_path}};
        } else {
          return json::Object{{"kind", "literal"}, {"value", s.value}};
        }
      },
      source.kind);
}

std::expected<CustomHttpMethodConfig, json::Error> deserialize_custom_http_method(const json::Value& value,
                                                                                  const json::ReadContext& context) {
  CustomHttpMethodConfig config;
  auto done = json::StructReader(value, "struct CustomHttpMethodConfig", context)
                  .required("methodId", config.method_id)
                  .required("label", config.label)
                  .optional("credentialId", config.credential_id)
                  .required("httpMethod", config.http_method, read_http_method)
                  .required("endpoint", config.endpoint)
                  .required("bindings", config.bindings,
                            [](const json::Value& v, const json::ReadContext& c) {
                              return json::read_array<Binding>(v, c, read_binding);
                            })
                  .required("timeoutMs", config.timeout_ms)
                  .defaulted("maxRetries", config.max_retries)
                  .required("rateLimit", config.rate_limit, read_rate_limit)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return config;
}

std::expected<CustomHttpMethodConfig, json::Error> custom_http_method_from_json(std::string_view text) {
  return json::read_text(
      text, [](const json::Value& v, const json::ReadContext& c) { return deserialize_custom_http_method(v, c); });
}

json::Value custom_http_method_to_value(const CustomHttpMethodConfig& config) {
  json::Object o;
  o.append("methodId", config.method_id);
  o.append("label", config.label);
  if (config.credential_id) o.append("credentialId", *config.credential_id);
  o.append("httpMethod", model::http_method_name(config.http_method));
  o.append("endpoint", config.endpoint);
  json::Array bindings;
  for (const auto& b : config.bindings) {
    bindings.push_back(json::Object{{"location", model::binding_location_name(b.location)},
                                    {"key", b.key},
                                    {"source", binding_source_to_value(b.source)},
                                    {"required", b.required}});
  }
  o.append("bindings", std::move(bindings));
  o.append("timeoutMs", config.timeout_ms);
  o.append("maxRetries", config.max_retries);
  o.append("rateLimit",
           json::Object{{"maxRequests", config.rate_limit.max_requests}, {"perMs", config.rate_limit.per_ms}});
  return o;
}

std::string serialize_custom_http_method(const CustomHttpMethodConfig& config) {
  return json::write(custom_http_method_to_value(config));
}

}  // namespace korvell::storage::json_forms
