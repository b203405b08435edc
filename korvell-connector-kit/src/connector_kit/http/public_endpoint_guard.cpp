#include "connector_kit/http/public_endpoint_guard.hpp"

#include <algorithm>
#include <optional>

namespace korvell::connector_kit {

namespace {

std::optional<model::IpAddress> literal_address(const platform::url::Host& host) {
  if (const auto* v4 = std::get_if<platform::url::Ipv4Host>(&host)) return *v4;
  if (const auto* v6 = std::get_if<platform::url::Ipv6Host>(&host)) return *v6;
  return std::nullopt;
}

// The name to look up, or nothing for hosts that are not names.
const std::string* host_name(const platform::url::Host& host) {
  const auto* domain = std::get_if<platform::url::DomainHost>(&host);
  return domain ? &domain->name : nullptr;
}

// A look-up bounded by `until` and the token; a resolver that answers at once
// runs here, the others on a look-up thread.
LookupPool::Outcome look_up(const NetworkPolicy& policy, LookupPool& lookups, const std::string& name,
                            std::chrono::steady_clock::time_point until, const CancellationToken& token) {
  if (!policy.resolver_answers_at_once) return lookups.resolve(policy.resolver, name, until, token);
  if (token.is_cancelled()) return {LookupPool::Outcome::Kind::Cancelled, {}};
  return {LookupPool::Outcome::Kind::Done, policy.resolver(name)};
}

}  // namespace

bool all_endpoints_allowed(const NetworkPolicy& policy, std::span<const model::IpAddress> addresses,
                           std::uint16_t port) {
  return !addresses.empty() && std::all_of(addresses.begin(), addresses.end(), [&](const model::IpAddress& address) {
    return policy.endpoint_allowed(address, port);
  });
}

EndpointCheckResult check_public_endpoint(const NetworkPolicy& policy, LookupPool& lookups,
                                          const platform::url::Host& host, std::uint16_t port,
                                          std::chrono::nanoseconds bound, const CancellationToken& token) {
  if (token.is_cancelled()) return {EndpointCheck::Cancelled, {}};
  std::vector<model::IpAddress> addresses;
  if (auto literal = literal_address(host)) {
    addresses.push_back(*literal);
  } else if (const std::string* name = host_name(host)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    auto outcome = look_up(policy, lookups, *name, until, token);
    switch (outcome.kind) {
      case LookupPool::Outcome::Kind::Cancelled:
        return {EndpointCheck::Cancelled, {}};
      case LookupPool::Outcome::Kind::TimedOut:
        return {EndpointCheck::LookupFailed, {}};
      case LookupPool::Outcome::Kind::Done:
        break;
    }
    if (!outcome.addresses) return {EndpointCheck::LookupFailed, {}};
    addresses = std::move(*outcome.addresses);
  }
  if (!all_endpoints_allowed(policy, addresses, port)) return {EndpointCheck::Refused, {}};
  return {EndpointCheck::Passed, std::move(addresses)};
}

std::expected<std::vector<model::IpAddress>, ConnectLookupFailure> resolve_for_connect(
    const NetworkPolicy& policy, LookupPool& lookups, const platform::url::Host& host, std::uint16_t port,
    std::chrono::steady_clock::time_point deadline, const CancellationToken& token) {
  using Kind = ConnectLookupFailure::Kind;
  std::vector<model::IpAddress> addresses;
  if (auto literal = literal_address(host)) {
    addresses.push_back(*literal);
  } else if (const std::string* name = host_name(host)) {
    const auto give_up = std::chrono::steady_clock::now() + kConnectLookupTimeout;
    auto outcome = look_up(policy, lookups, *name, std::min(give_up, deadline), token);
    switch (outcome.kind) {
      case LookupPool::Outcome::Kind::Cancelled:
        return std::unexpected(ConnectLookupFailure{Kind::Cancelled});
      case LookupPool::Outcome::Kind::TimedOut:
        return std::unexpected(ConnectLookupFailure{deadline <= give_up ? Kind::DeadlinePassed : Kind::TimedOut});
      case LookupPool::Outcome::Kind::Done:
        break;
    }
    if (!outcome.addresses) return std::unexpected(ConnectLookupFailure{Kind::LookupFailed});
    addresses = std::move(*outcome.addresses);
  }
  if (!all_endpoints_allowed(policy, addresses, port))
    return std::unexpected(ConnectLookupFailure{Kind::PrivateAddress});
  return addresses;
}

}  // namespace korvell::connector_kit
