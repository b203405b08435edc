// The records of one provider HTTP call and the interface every caller sends
// through. A call blocks its thread until it is complete; the transport never
// retries (callers decide with classify_provider_attempt and rate-limit
// headers). Failures are ModelError values: the invalid kind with a short
// label, or ProviderTransport with one of nine codes, whose "pre_dispatch"
// codes mean the provider cannot have received the request and whose
// "post_dispatch" codes mean it may have.
//
// Requests may carry secrets (a key in a header, in the URL's query or in
// the body), so URLs, headers and bodies are never logged, and the request
// wipes them when it is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "connector_kit/http/cancellation_token.hpp"
#include "connector_kit/request_timeout.hpp"
#include "connector_kit/secret_text.hpp"
#include "model/custom_http/custom_http_method.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

// The nine failure codes of a provider call, in their stored numbering.
using ProviderTransportCode = model::ProviderTransportFailure;

// The values every present caller passes beside its own total time-out.
inline constexpr std::uint64_t kDefaultMaxResponseBytes = 1'048'576;
inline constexpr std::uint64_t kDefaultReadTimeoutMs = 5'000;

// Given when a transport is created. Also called the provider HTTP settings.
struct ProviderHttpConfig {
  std::uint64_t timeout_ms = 0;  // total time-out of a request that carries none
  std::uint64_t max_response_bytes = kDefaultMaxResponseBytes;
  std::uint64_t read_timeout_ms = kDefaultReadTimeoutMs;  // longest wait for a body chunk, same condition
  bool public_endpoints_only = true;                      // https only, public addresses only
  bool operator==(const ProviderHttpConfig&) const = default;
};

// 0 GET, 1 POST, 2 PUT, 3 PATCH, 4 DELETE: the methods of custom HTTP methods too.
using ProviderHttpMethod = model::HttpMethod;

struct RawBody {
  SecretText bytes;
  bool operator==(const RawBody&) const = default;
};
// None, raw bytes, or a JSON value written compact.
using ProviderHttpBody = std::variant<std::monostate, RawBody, platform::json::Value>;

using HttpHeader = std::pair<std::string, SecretText>;

struct ProviderHttpRequest {
  std::optional<std::uint64_t> timeout_ms;  // above 300000 counts as 300000
  SecretText url;                           // absolute, query included
  std::vector<HttpHeader> headers;          // in order; a repeated name adds a value
  ProviderHttpBody body;
  ProviderHttpMethod method = ProviderHttpMethod::Get;

  ProviderHttpRequest() = default;
  ProviderHttpRequest(const ProviderHttpRequest&) = default;
  ProviderHttpRequest(ProviderHttpRequest&&) = default;
  ProviderHttpRequest& operator=(const ProviderHttpRequest&) = default;
  ProviderHttpRequest& operator=(ProviderHttpRequest&&) = default;
  // Wipes the texts of a JSON body (the other parts wipe themselves).
  ~ProviderHttpRequest();
  bool operator==(const ProviderHttpRequest&) const = default;
};

// Overwrites every string and member name inside the value with zero bytes.
void wipe_json(platform::json::Value& value);

struct ProviderHttpResponse {
  std::uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::optional<platform::json::Value> body;                 // absent: empty, or not JSON on a non-2xx
  bool operator==(const ProviderHttpResponse&) const = default;
};

// What send gives: the status and the answer without the headers.
struct ProviderAnswer {
  std::uint16_t status = 0;
  std::optional<platform::json::Value> body;
  bool operator==(const ProviderAnswer&) const = default;
};

// The caller's token was cancelled before the request could have left.
struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};

// The transport of provider requests. Any number of threads may call one
// instance at once; each call blocks its own thread.
class ProviderHttp {
 public:
  virtual ~ProviderHttp() = default;
  // Cancellation cannot happen here, and the response headers are dropped.
  virtual model::ModelResult<ProviderAnswer> send(const ProviderHttpRequest& request) const = 0;
  virtual model::ModelResult<ProviderHttpResponse> send_with_headers(const ProviderHttpRequest& request) const = 0;
  // Cancelled when the token fires before dispatch; once the request may have
  // left, cancelling gives ProviderTransport "provider_post_dispatch_cancelled".
  virtual model::ModelResult<std::variant<ProviderAnswer, Cancelled>> send_cancellable(
      const ProviderHttpRequest& request, const CancellationToken& token) const = 0;
};

}  // namespace korvell::connector_kit
