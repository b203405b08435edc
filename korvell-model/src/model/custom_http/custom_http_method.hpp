// A custom HTTP method: a request the user defines once (endpoint, method,
// where each row value goes, time-out, retries, pacing) and then uses as the
// method of an enrichment column whose provider is custom_http, or runs as a
// saved request. The configuration types and their full check live here;
// storing, sending, pacing and retrying belong to the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/input_binding.hpp"
#include "model/model_error.hpp"

namespace korvell::model {

inline constexpr std::string_view kCustomHttpProviderPrefix = "custom_http_";
inline constexpr std::size_t kMaxCustomHttpLabelBytes = 80;
inline constexpr std::size_t kMaxCustomHttpBindings = 32;
inline constexpr std::size_t kMaxCustomHttpBindingKeyBytes = 128;
inline constexpr std::size_t kMaxCustomHttpLiteralBytes = 2'048;
inline constexpr std::uint64_t kMinCustomHttpTimeoutMs = 100;
inline constexpr std::uint64_t kMaxCustomHttpTimeoutMs = 60'000;
inline constexpr std::uint32_t kMaxCustomHttpRetries = 5;
// Longest spacing between two paced requests.
inline constexpr std::uint64_t kMaxCustomHttpSpacingMs = 60'000;

enum class HttpMethod : std::uint8_t { Get, Post, Put, Patch, Delete };
enum class BindingLocation : std::uint8_t { Query, Body, Header };

// "GET", "POST", "PUT", "PATCH", "DELETE" and "query", "body", "header".
std::string_view http_method_name(HttpMethod method);
std::string_view binding_location_name(BindingLocation location);

struct CustomRateLimit {
  std::uint32_t max_requests = 0;
  std::uint64_t per_ms = 0;
  bool operator==(const CustomRateLimit&) const = default;
};

struct Binding {
  BindingLocation location = BindingLocation::Query;
  std::string key;  // query parameter, body member or header name
  BindingSource source;
  bool required = false;  // true: no request for a row without a value
  bool operator==(const Binding&) const = default;
};

struct CustomHttpMethodConfig {
  std::string method_id;
  std::string label;
  std::optional<std::string> credential_id;
  HttpMethod http_method = HttpMethod::Get;
  std::string endpoint;
  std::vector<Binding> bindings;
  std::uint64_t timeout_ms = 0;
  std::uint32_t max_retries = 0;
  CustomRateLimit rate_limit;
  bool operator==(const CustomHttpMethodConfig&) const = default;
};

// First fault only: "method", "provider", "custom http label", "credential",
// "custom http endpoint", "custom http timeout", "custom http retries",
// "custom http rate limit", "custom http binding", "custom http auth header",
// "field" and the JSON path check's error. The HTTP method and duplicate
// binding keys are not examined.
ModelResult<void> validate_custom_http_method(const CustomHttpMethodConfig& config);

// "custom_http_" + method id: what runs of one method are told apart by.
ModelResult<std::string> custom_http_provider_id(std::string_view method_id);

// 1 to 64 bytes of ASCII letters, digits and "-", and not one of the headers
// the transport owns (host, cookie, connection, content-type, content-length,
// transfer-encoding) in any case; InvalidValue("custom http auth header").
ModelResult<void> validate_custom_header_name(std::string_view name);

}  // namespace korvell::model
