// NetworkPolicy: what one transport may reach and trust. The resolver turns a
// host name into addresses, the endpoint filter says which (address, port)
// pairs a public-endpoints-only transport may connect to, and the extra trust
// anchors are PEM certificates trusted beside the system's roots.
//
// Production code always builds default_network_policy(): the system
// resolver, public addresses only, the system roots. The only way to give a
// transport another policy is the test-only seam (TransportPolicySeam), which
// production targets never link.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/validation/outbound_address.hpp"

struct sockaddr;

namespace korvell::connector_kit {

// Blocks until the host name is looked up; the failure is the look-up's own
// text, which never reaches users. May run on any thread.
using HostResolver = std::function<std::expected<std::vector<model::IpAddress>, std::string>(const std::string& host)>;
// True when the address and port may be connected to.
using EndpointFilter = std::function<bool(const model::IpAddress& address, std::uint16_t port)>;

struct NetworkPolicy {
  HostResolver resolver;
  EndpointFilter endpoint_allowed;
  std::string extra_trust_anchors_pem;  // empty: the system roots alone
  // True for a resolver that answers from memory and never waits: it is
  // called on the calling thread instead of a look-up thread, since nothing
  // needs bounding. The system resolver waits on the network.
  bool resolver_answers_at_once = false;
};

NetworkPolicy default_network_policy();

// getaddrinfo for stream sockets; each address once, in the order returned.
std::expected<std::vector<model::IpAddress>, std::string> resolve_with_system(const std::string& host);

// The address of an IPv4 or IPv6 socket address; none for other families.
std::optional<model::IpAddress> ip_address_of(const sockaddr* address);

// The production rule: the address is publicly routable (any port).
bool is_public_endpoint(const model::IpAddress& address, std::uint16_t port);

}  // namespace korvell::connector_kit
