// The public endpoint guard of a public-endpoints-only transport. Requests
// must not reach the user's own machine or network, so the host is checked
// twice: before the request (check_public_endpoint, whose addresses the
// connection is pinned to) and again whenever a connection is opened for it
// (resolve_for_connect, together with a check of the socket address actually
// used). A name that answers differently the second time is refused all the
// same; a request on a connection that is already open needs no second look.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "connector_kit/http/cancellation_token.hpp"
#include "connector_kit/http/lookup_pool.hpp"
#include "connector_kit/http/network_policy.hpp"
#include "platform/url/host.hpp"

namespace korvell::connector_kit {

// The refusal of a non-public address, recognised by type.
struct PrivateAddress {
  bool operator==(const PrivateAddress&) const = default;
};
inline constexpr std::string_view kPrivateAddressText = "endpoint resolves to a private or reserved address";

// The connect-time look-up gives up after this long.
inline constexpr std::chrono::seconds kConnectLookupTimeout{10};

// True when the list is not empty and the policy allows every address with
// the port.
bool all_endpoints_allowed(const NetworkPolicy& policy, std::span<const model::IpAddress> addresses,
                           std::uint16_t port);

enum class EndpointCheck { Passed, Cancelled, LookupFailed, Refused };

struct EndpointCheckResult {
  EndpointCheck outcome = EndpointCheck::Refused;
  std::vector<model::IpAddress> addresses;  // when Passed: every one allowed
};

// The pre-check: an IP literal stands for itself; a name is looked up through
// the policy's resolver, bounded by `bound` and raced against the token.
EndpointCheckResult check_public_endpoint(const NetworkPolicy& policy, LookupPool& lookups,
                                          const platform::url::Host& host, std::uint16_t port,
                                          std::chrono::nanoseconds bound, const CancellationToken& token);

struct ConnectLookupFailure {
  enum class Kind {
    TimedOut,        // 10 s without an answer: a connection failure
    LookupFailed,    // the resolver failed: a connection failure
    PrivateAddress,  // empty, or an address the policy refuses
    DeadlinePassed,  // the call's deadline came first
    Cancelled,
  };
  Kind kind;
};

// The connect-time look-up: the addresses to connect to, all of them allowed.
std::expected<std::vector<model::IpAddress>, ConnectLookupFailure> resolve_for_connect(
    const NetworkPolicy& policy, LookupPool& lookups, const platform::url::Host& host, std::uint16_t port,
    std::chrono::steady_clock::time_point deadline, const CancellationToken& token);

}  // namespace korvell::connector_kit
