// ProviderHttpTransport: the blocking transport of every request to an
// outside provider or a user-defined endpoint. It owns what makes such a call
// safe and bounded: time-outs derived from one number (the deadline counts
// from before the public-address pre-check), a cache of at most four clients
// keyed by connect time-out, the public endpoint guard (before the request and
// again at connect time), no redirects, no proxies, limits on response headers
// and body size checked before the body is read, and one ProviderTransport
// code for every failure. It never retries.
//
// Created once and shared by many threads; each call blocks its own thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <variant>
#include <vector>

#include "connector_kit/http/network_policy.hpp"
#include "connector_kit/http/provider_http.hpp"

namespace korvell::connector_kit {

class CurlClient;
class LookupPool;
// The test-only way to give a transport another network policy; defined only
// by the connector kit's testing target.
struct TransportPolicySeam;

// Clients kept per transport; calls with yet another connect time-out get a
// client of their own for that call.
inline constexpr std::size_t kMaxCachedClients = 4;

class ProviderHttpTransport final : public ProviderHttp {
 public:
  ~ProviderHttpTransport() override;
  ProviderHttpTransport(const ProviderHttpTransport&) = delete;
  ProviderHttpTransport& operator=(const ProviderHttpTransport&) = delete;

  const ProviderHttpConfig& config() const { return config_; }
  std::size_t cached_client_count() const;

  model::ModelResult<ProviderAnswer> send(const ProviderHttpRequest& request) const override;
  model::ModelResult<ProviderHttpResponse> send_with_headers(const ProviderHttpRequest& request) const override;
  model::ModelResult<std::variant<ProviderAnswer, Cancelled>> send_cancellable(
      const ProviderHttpRequest& request, const CancellationToken& token) const override;

 private:
  friend struct TransportPolicySeam;
  friend model::ModelResult<std::shared_ptr<ProviderHttpTransport>> provider_http_runtime(const ProviderHttpConfig&);

  static model::ModelResult<std::shared_ptr<ProviderHttpTransport>> create(const ProviderHttpConfig& config,
                                                                           NetworkPolicy policy);
  ProviderHttpTransport(const ProviderHttpConfig& config, NetworkPolicy policy);

  model::ModelResult<std::variant<ProviderHttpResponse, Cancelled>> execute(const ProviderHttpRequest& request,
                                                                            const CancellationToken& token) const;
  model::ModelResult<ProviderHttpResponse> perform(const ProviderHttpRequest& request,
                                                   const CancellationToken& token) const;
  model::ModelResult<std::shared_ptr<CurlClient>> client_for(std::chrono::nanoseconds connect_timeout) const;

  ProviderHttpConfig config_;
  std::shared_ptr<const NetworkPolicy> policy_;
  std::unique_ptr<LookupPool> lookups_;
  mutable std::mutex build_mutex_;
  mutable std::shared_mutex clients_mutex_;
  mutable std::vector<std::shared_ptr<CurlClient>> clients_;
};

// A transport with the production network policy: the system resolver,
// public addresses only, the system's TLS roots. Fails with invalid "provider
// http runtime" when it cannot be set up.
model::ModelResult<std::shared_ptr<ProviderHttpTransport>> provider_http_runtime(const ProviderHttpConfig& config);

}  // namespace korvell::connector_kit
