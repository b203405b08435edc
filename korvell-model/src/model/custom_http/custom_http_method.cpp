#include "model/custom_http/custom_http_method.hpp"

#include <array>

#include "model/custom_http/custom_http_endpoint.hpp"
#include "model/identifier.hpp"
#include "model/json_path.hpp"
#include "model/labels.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, 5> kHttpMethodNames = {"GET", "POST", "PUT", "PATCH", "DELETE"};
constexpr std::array<std::string_view, 3> kBindingLocationNames = {"query", "body", "header"};
constexpr std::size_t kMaxHeaderNameBytes = 64;
// Headers the transport sets itself; a binding or saved key may not override them.
constexpr std::array<std::string_view, 6> kReservedHeaders = {
    "host", "cookie", "connection", "content-type", "content-length", "transfer-encoding",
};

ModelError invalid(std::string_view subject) { return ModelError::invalid_value(std::string(subject)); }

ModelResult<void> validate_binding(const Binding& binding) {
  if (binding.key.empty() || binding.key.size() > kMaxCustomHttpBindingKeyBytes) {
    return std::unexpected(invalid("custom http binding"));
  }
  if (binding.location == BindingLocation::Header) {
    if (auto ok = validate_custom_header_name(binding.key); !ok) return ok;
  }
  return std::visit(
      [](const auto& source) -> ModelResult<void> {
        using S = std::decay_t<decltype(source)>;
        if constexpr (std::is_same_v<S, BindingSource::Literal>) {
          if (platform::json::write(source.value).size() > kMaxCustomHttpLiteralBytes) {
            return std::unexpected(invalid("custom http binding"));
          }
          return {};
        } else {
          if (!is_valid_identifier(source.field_id)) return std::unexpected(invalid("field"));
          if constexpr (std::is_same_v<S, BindingSource::Json>) return validate_json_path(source.json_path);
          return {};
        }
      },
      binding.source.kind);
}

}  // namespace

std::string_view http_method_name(HttpMethod method) { return kHttpMethodNames[static_cast<std::size_t>(method)]; }
std::string_view binding_location_name(BindingLocation location) {
  return kBindingLocationNames[static_cast<std::size_t>(location)];
}

ModelResult<std::string> custom_http_provider_id(std::string_view method_id) {
  if (!is_valid_identifier(method_id)) return std::unexpected(invalid("method"));
  std::string provider(kCustomHttpProviderPrefix);
  provider.append(method_id);
  if (!is_valid_identifier(provider)) return std::unexpected(invalid("provider"));
  return provider;
}

ModelResult<void> validate_custom_header_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxHeaderNameBytes) return std::unexpected(invalid("custom http auth header"));
  std::string lower;
  lower.reserve(name.size());
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return std::unexpected(invalid("custom http auth header"));
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  for (auto reserved : kReservedHeaders) {
    if (lower == reserved) return std::unexpected(invalid("custom http auth header"));
  }
  return {};
}

ModelResult<void> validate_custom_http_method(const CustomHttpMethodConfig& config) {
  if (auto provider = custom_http_provider_id(config.method_id); !provider) {
    return std::unexpected(std::move(provider.error()));
  }
  if (config.label.size() > kMaxCustomHttpLabelBytes) return std::unexpected(invalid("custom http label"));
  if (auto ok = validate_label_text("custom http label", config.label); !ok) return ok;
  if (config.credential_id && !is_valid_identifier(*config.credential_id)) {
    return std::unexpected(invalid("credential"));
  }
  if (auto ok = validate_custom_http_endpoint(config.endpoint); !ok) return ok;
  if (config.timeout_ms < kMinCustomHttpTimeoutMs || config.timeout_ms > kMaxCustomHttpTimeoutMs) {
    return std::unexpected(invalid("custom http timeout"));
  }
  if (config.max_retries > kMaxCustomHttpRetries) return std::unexpected(invalid("custom http retries"));
  const auto& rate = config.rate_limit;
  if (rate.max_requests == 0 || rate.per_ms == 0) return std::unexpected(invalid("custom http rate limit"));
  const std::uint64_t spacing = rate.per_ms / rate.max_requests + (rate.per_ms % rate.max_requests != 0 ? 1 : 0);
  if (spacing > kMaxCustomHttpSpacingMs) return std::unexpected(invalid("custom http rate limit"));
  if (config.bindings.size() > kMaxCustomHttpBindings) return std::unexpected(invalid("custom http binding"));
  for (const auto& binding : config.bindings) {
    if (auto ok = validate_binding(binding); !ok) return ok;
  }
  return {};
}

}  // namespace korvell::model
