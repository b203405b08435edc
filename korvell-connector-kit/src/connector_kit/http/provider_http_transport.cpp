#include "connector_kit/http/provider_http_transport.hpp"

#include <algorithm>

#include "connector_kit/http/call_timeouts.hpp"
#include "connector_kit/http/curl_client.hpp"
#include "connector_kit/http/header_text.hpp"
#include "connector_kit/http/lookup_pool.hpp"
#include "connector_kit/http/public_endpoint_guard.hpp"
#include "platform/json/write.hpp"
#include "platform/url/url.hpp"

namespace korvell::connector_kit {

namespace {

using Failure = model::ProviderTransportFailure;
using Clock = std::chrono::steady_clock;

model::ModelError transport_error(Failure failure) { return model::ModelError::ProviderTransport{failure}; }
model::ModelError endpoint_refused() { return model::ModelError::invalid_value("custom http endpoint"); }
model::ModelError url_refused() { return model::ModelError::invalid_value("provider request url"); }

// What the HTTP layer would refuse to put on the wire; such a request fails
// when it is sent.
bool headers_sendable(const std::vector<HttpHeader>& headers) {
  return std::all_of(headers.begin(), headers.end(), [](const HttpHeader& header) {
    return is_header_token(header.first) && is_sendable_header_value(header.second.view());
  });
}

// "host:port:address,address" for libcurl's resolve list.
std::string pinned_addresses(const std::string& host, std::uint16_t port,
                             const std::vector<model::IpAddress>& addresses) {
  std::string out = host + ":" + std::to_string(port) + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) out.push_back(',');
    std::visit([&](const auto& address) { platform::url::append_host(out, platform::url::Host(address)); },
               addresses[i]);
  }
  return out;
}

ProviderAnswer answer_of(ProviderHttpResponse&& response) {
  return ProviderAnswer{response.status, std::move(response.body)};
}

}  // namespace

ProviderHttpTransport::ProviderHttpTransport(const ProviderHttpConfig& config, NetworkPolicy policy)
    : config_(config),
      policy_(std::make_shared<const NetworkPolicy>(std::move(policy))),
      lookups_(std::make_unique<LookupPool>()) {}

ProviderHttpTransport::~ProviderHttpTransport() = default;

model::ModelResult<std::shared_ptr<ProviderHttpTransport>> ProviderHttpTransport::create(
    const ProviderHttpConfig& config, NetworkPolicy policy) {
  if (!policy.resolver || !policy.endpoint_allowed) {
    return std::unexpected(model::ModelError::invalid_value("provider http runtime"));
  }
  return std::shared_ptr<ProviderHttpTransport>(new ProviderHttpTransport(config, std::move(policy)));
}

model::ModelResult<std::shared_ptr<ProviderHttpTransport>> provider_http_runtime(const ProviderHttpConfig& config) {
  return ProviderHttpTransport::create(config, default_network_policy());
}

std::size_t ProviderHttpTransport::cached_client_count() const {
  std::shared_lock lock(clients_mutex_);
  return clients_.size();
}

model::ModelResult<std::shared_ptr<CurlClient>> ProviderHttpTransport::client_for(
    std::chrono::nanoseconds connect_timeout) const {
  const auto find = [&]() -> std::shared_ptr<CurlClient> {
    for (const auto& client : clients_) {
      if (client->connect_timeout() == connect_timeout) return client;
    }
    return nullptr;
  };
  {
    std::shared_lock lock(clients_mutex_);
    if (auto client = find()) return client;
  }
  // Building reads the system's roots, which is slow: one build at a time,
  // without holding the cache, and a thread that waited here finds the
  // client the one before it built.
  std::lock_guard build(build_mutex_);
  {
    std::shared_lock lock(clients_mutex_);
    if (auto client = find()) return client;
  }
  auto fresh = CurlClient::create(connect_timeout, config_.public_endpoints_only, policy_);
  if (!fresh) return std::unexpected(model::ModelError::invalid_value("provider http client"));
  std::unique_lock lock(clients_mutex_);
  if (clients_.size() < kMaxCachedClients) clients_.push_back(fresh);
  return fresh;
}

model::ModelResult<ProviderHttpResponse> ProviderHttpTransport::perform(const ProviderHttpRequest& request,
                                                                        const CancellationToken& token) const {
  const CallTimeouts timeouts = call_timeouts(request.timeout_ms, config_);
  auto client = client_for(timeouts.connect);
  if (!client) return std::unexpected(std::move(client.error()));
  const auto deadline = Clock::now() + timeouts.total;

  auto url = platform::url::parse(request.url.view());
  if (!url || !url->host_record() || std::holds_alternative<platform::url::EmptyHost>(*url->host_record())) {
    return std::unexpected(url_refused());
  }
  const auto port = url->port_number() ? url->port_number() : platform::url::default_port(url->scheme());
  if (!port) return std::unexpected(url_refused());
  const platform::url::Host& host = *url->host_record();

  std::vector<model::IpAddress> approved;
  if (config_.public_endpoints_only) {
    auto check = check_public_endpoint(*policy_, *lookups_, host, *port, timeouts.connect, token);
    switch (check.outcome) {
      case EndpointCheck::Passed:
        approved = std::move(check.addresses);
        break;
      case EndpointCheck::Cancelled:
        return std::unexpected(transport_error(Failure::PreDispatchCancelled));
      case EndpointCheck::LookupFailed:
        return std::unexpected(transport_error(Failure::PreDispatchDns));
      case EndpointCheck::Refused:
        return std::unexpected(endpoint_refused());
    }
  }

  SecretText json_body;
  const SecretText* body = nullptr;
  if (const auto* raw = std::get_if<RawBody>(&request.body)) body = &raw->bytes;
  if (const auto* json = std::get_if<platform::json::Value>(&request.body)) {
    json_body.mutable_str().reserve(128);
    platform::json::write_to(json_body.mutable_str(), *json);
    body = &json_body;
  }
  // The HTTP layer refuses these when sending: the request cannot have left,
  // but nothing about it is known either.
  if (!headers_sendable(request.headers)) return std::unexpected(transport_error(Failure::UnknownAmbiguous));
  if (config_.public_endpoints_only && url->scheme() != "https") {
    return std::unexpected(transport_error(Failure::UnknownAmbiguous));
  }

  Dispatch dispatch;
  const SecretText href(url->href());
  dispatch.url = &href;
  dispatch.method = request.method;
  dispatch.headers = &request.headers;
  dispatch.body = body;
  dispatch.deadline = deadline;
  dispatch.read_timeout = timeouts.read;
  dispatch.max_response_bytes = config_.max_response_bytes;
  if (config_.public_endpoints_only) {
    dispatch.host = &host;
    dispatch.port = *port;
    dispatch.lookups = lookups_.get();
    if (const auto* domain = std::get_if<platform::url::DomainHost>(&host)) {
      dispatch.pinned_addresses = pinned_addresses(domain->name, *port, approved);
    }
  }

  auto raw = (*client)->perform(dispatch, token);
  if (!raw) return std::unexpected(std::move(raw.error()));
  auto answer = parse_answer(raw->status, raw->body);
  wipe_string(raw->body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return ProviderHttpResponse{raw->status, std::move(raw->headers), std::move(*answer)};
}

model::ModelResult<std::variant<ProviderHttpResponse, Cancelled>> ProviderHttpTransport::execute(
    const ProviderHttpRequest& request, const CancellationToken& token) const {
  if (token.is_cancelled()) return Cancelled{};
  auto response = perform(request, token);
  if (!response) {
    const auto* failure = response.error().get_if<model::ModelError::ProviderTransport>();
    if (failure != nullptr && failure->failure == Failure::PreDispatchCancelled) return Cancelled{};
    return std::unexpected(std::move(response.error()));
  }
  return std::move(*response);
}

model::ModelResult<ProviderHttpResponse> ProviderHttpTransport::send_with_headers(
    const ProviderHttpRequest& request) const {
  auto outcome = execute(request, CancellationToken());
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (std::holds_alternative<Cancelled>(*outcome))
    return std::unexpected(transport_error(Failure::PreDispatchCancelled));
  return std::move(std::get<ProviderHttpResponse>(*outcome));
}

model::ModelResult<ProviderAnswer> ProviderHttpTransport::send(const ProviderHttpRequest& request) const {
  auto response = send_with_headers(request);
  if (!response) return std::unexpected(std::move(response.error()));
  return answer_of(std::move(*response));
}

model::ModelResult<std::variant<ProviderAnswer, Cancelled>> ProviderHttpTransport::send_cancellable(
    const ProviderHttpRequest& request, const CancellationToken& token) const {
  auto outcome = execute(request, token);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (std::holds_alternative<Cancelled>(*outcome)) return Cancelled{};
  return answer_of(std::move(std::get<ProviderHttpResponse>(*outcome)));
}

}  // namespace korvell::connector_kit
