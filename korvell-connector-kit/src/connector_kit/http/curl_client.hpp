// CurlClient: one HTTP client of the provider transport, on libcurl, with the
// safe settings every provider call gets: no proxy (the environment's proxy
// variables are ignored), redirects never followed, no automatic "Expect" or
// form content type, TLS verified against the system roots plus the policy's
// extra anchors, and the connect time-out the client was built for. Clients
// of a public-endpoints-only transport speak https only, connect only to the
// addresses the guard's pre-check approved, look the name up again whenever
// they open a connection, and check every socket address before connecting
// to it.
//
// A client keeps pools of idle sessions (a libcurl multi handle with its easy
// handle); the connections a session opened stay open in it for the next
// call. Each call drives its own session on the calling thread, so calls
// on different threads never wait for each other. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connector_kit/http/cancellation_token.hpp"
#include "connector_kit/http/lookup_pool.hpp"
#include "connector_kit/http/network_policy.hpp"
#include "connector_kit/http/provider_http.hpp"
#include "connector_kit/http/response_reading.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

// What one dispatch sends and within which bounds.
struct Dispatch {
  const SecretText* url = nullptr;  // the parsed URL as written back
  ProviderHttpMethod method = ProviderHttpMethod::Get;
  const std::vector<HttpHeader>* headers = nullptr;
  const SecretText* body = nullptr;  // null: no body
  // "host:port:address,address" pinning a new connection to the addresses
  // the pre-check approved, or empty.
  std::string pinned_addresses;
  // For a public-endpoints-only client: what the connect-time look-up
  // checks when a connection is opened.
  const platform::url::Host* host = nullptr;
  std::uint16_t port = 0;
  LookupPool* lookups = nullptr;
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds read_timeout{0};
  std::uint64_t max_response_bytes = 0;
};

struct RawResponse {
  std::uint16_t status = 0;
  ResponseHeaders headers;
  std::string body;
};

class CurlClient {
 public:
  // None when libcurl cannot be set up or the trust anchors do not read.
  static std::shared_ptr<CurlClient> create(std::chrono::nanoseconds connect_timeout, bool public_endpoints_only,
                                            std::shared_ptr<const NetworkPolicy> policy);
  ~CurlClient();

  std::chrono::nanoseconds connect_timeout() const { return connect_timeout_; }

  // Sends and reads the response within the dispatch's bounds. Failures:
  // invalid "custom http endpoint" (the connect-time look-up or the socket
  // address refused), invalid "provider response headers", invalid "provider
  // http client" (no session), and the ProviderTransport codes of a sent
  // request.
  model::ModelResult<RawResponse> perform(const Dispatch& dispatch, const CancellationToken& token) const;

  struct Session;
  struct TrustAnchors;

 private:
  CurlClient() = default;
  std::unique_ptr<Session> acquire() const;
  void release(std::unique_ptr<Session> session) const;

  std::chrono::nanoseconds connect_timeout_{0};
  bool public_endpoints_only_ = true;
  std::shared_ptr<const NetworkPolicy> policy_;
  std::shared_ptr<TrustAnchors> anchors_;
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

}  // namespace korvell::connector_kit
